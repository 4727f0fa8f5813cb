#include "window/status_bar.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace spotra {

namespace {

constexpr int ColourPanelWidth = 50;

QAccessibleInterface *statusBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusBar::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    return nullptr;
}

} // namespace

StatusBar::StatusBar(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleAsStatusBar = [] {
        QAccessible::installFactory(statusBarAccessible);
        return true;
    }();
    Q_UNUSED(accessibleAsStatusBar);

    setFixedHeight(Height);
    const char *names[PanelCount] = {"hintPanel", "redPanel", "greenPanel", "bluePanel", "positionPanel"};
    for (int i = 0; i < PanelCount; ++i) {
        QLabel *label = new QLabel(this);
        label->setObjectName(QLatin1String(names[i]));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(0);
        m_panels[i] = label;
    }
}

QString StatusBar::text(StatusPanel p) const { return panel(p)->text(); }

void StatusBar::setText(StatusPanel p, const QString &text) { panel(p)->setText(text); }

int StatusBar::panelWidth(StatusPanel p) const
{
    switch (p) {
    case StatusPanel::Hint:
        return m_hintWidth;
    case StatusPanel::Red:
    case StatusPanel::Green:
    case StatusPanel::Blue:
        return ColourPanelWidth;
    case StatusPanel::Position:
        break;
    }
    return width() - m_hintWidth - 3 * ColourPanelWidth;
}

void StatusBar::setHintWidth(int width)
{
    m_hintWidth = width;
    layoutPanels();
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void StatusBar::layoutPanels()
{
    // A window narrower than the four fixed panels leaves the hint panel with nothing.
    int x = 0;
    for (int i = 0; i < PanelCount; ++i) {
        const int w = std::max(0, i == PanelCount - 1 ? width() - x : panelWidth(StatusPanel(i)));
        m_panels[i]->setGeometry(x, 0, w, Height);
        x += w;
    }
}

} // namespace spotra
