#include "window/status_bar.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>

namespace spotra {

namespace {

QAccessibleInterface *statusBarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusBar::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    return nullptr;
}

bool isColourPanel(StatusPanel p)
{
    return p == StatusPanel::Red || p == StatusPanel::Green || p == StatusPanel::Blue;
}

void setUpPanel(QLabel *label)
{
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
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
        setUpPanel(label);
        m_panels[size_t(i)] = label;
    }
    m_widths.fill(ColourPanelWidth);
}

QString StatusBar::text(StatusPanel p) const { return panel(p)->text(); }

void StatusBar::setText(StatusPanel p, const QString &text)
{
    panel(p)->setText(text);
    if (isColourPanel(p) && widthFor(text) > m_widths[size_t(p)])
        fitColourWidth(p);
}

void StatusBar::fitColourPanel(StatusPanel p, const QString &widest)
{
    if (!isColourPanel(p))
        return;
    m_widest[size_t(p)] = widest;
    fitColourWidth(p);
}

void StatusBar::fitColourWidth(StatusPanel p)
{
    const int width = std::max({ColourPanelWidth, widthFor(m_widest[size_t(p)]), widthFor(panel(p)->text())});
    if (width == m_widths[size_t(p)])
        return;
    m_widths[size_t(p)] = width;
    layoutPanels();
}

int StatusBar::widthFor(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    const QLabel *shown = panel(StatusPanel::Red);
    // The width of a line of text as a label lays it out.
    auto textWidth = [](const QFontMetrics &metrics, const QString &t) {
        return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, t).width();
    };
    if (m_margins < 0) {
        // What a panel adds to its text: its frame and indent, measured once per font on a label
        // of the panels' kind.
        QLabel measure;
        setUpPanel(&measure);
        measure.setFont(shown->font());
        measure.setText(QStringLiteral("0"));
        m_margins = std::max(0, measure.sizeHint().width() - textWidth(measure.fontMetrics(), measure.text()));
    }
    return textWidth(shown->fontMetrics(), text) + m_margins;
}

int StatusBar::panelWidth(StatusPanel p) const
{
    return panel(p)->width();
}

void StatusBar::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void StatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Another font may need other widths for the same values.
    if (event->type() == QEvent::FontChange) {
        m_margins = -1;
        for (StatusPanel p : {StatusPanel::Red, StatusPanel::Green, StatusPanel::Blue})
            fitColourWidth(p);
    }
}

void StatusBar::layoutPanels()
{
    // The hint panel takes what the others leave; a bar narrower than the others leaves it
    // nothing, and the position panel what is left after the colour panels.
    int fixed = PositionPanelWidth;
    for (StatusPanel p : {StatusPanel::Red, StatusPanel::Green, StatusPanel::Blue})
        fixed += m_widths[size_t(p)];
    int x = 0;
    for (int i = 0; i < PanelCount; ++i) {
        const StatusPanel p = StatusPanel(i);
        int w = 0;
        if (p == StatusPanel::Hint)
            w = width() - fixed;
        else if (p == StatusPanel::Position)
            w = width() - x;
        else
            w = m_widths[size_t(i)];
        w = std::max(0, w);
        m_panels[size_t(i)]->setGeometry(x, 0, w, Height);
        x += w;
    }
}

} // namespace spotra
