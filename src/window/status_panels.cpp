/*
 * Keeps five sunken text labels side by side in a bar of fixed height. Each resize or new first
 * width runs layoutPanels(), which places them from left to right. Panel numbers index the label
 * array directly, so callers must pass 0 to 4.
 */
#include "window/status_panels.h"

#include <QLabel>

namespace {
constexpr int ColourPanelWidth = 50;
}

StatusPanels::StatusPanels(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(Height);
    for (QLabel *&panel : m_panels) {
        panel = new QLabel(this);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
        panel->setMinimumWidth(0);
    }
    m_panels[0]->setObjectName(QStringLiteral("HintPanel"));
}

QString StatusPanels::text(int panel) const { return m_panels[panel]->text(); }

void StatusPanels::setText(int panel, const QString &text) { m_panels[panel]->setText(text); }

// Reckoned from the set widths, not read from the labels. In a bar 600 wide with the first panel
// at 384, the last gets 600 - 384 - 150 = 66.
int StatusPanels::panelWidth(int panel) const
{
    if (panel == 0)
        return m_firstWidth;
    if (panel < PanelCount - 1)
        return ColourPanelWidth;
    return width() - m_firstWidth - 3 * ColourPanelWidth;
}

void StatusPanels::setFirstPanelWidth(int width)
{
    m_firstWidth = width;
    layoutPanels();
}

void StatusPanels::resizeEvent(QResizeEvent *)
{
    layoutPanels();
}

void StatusPanels::layoutPanels()
{
    // A window narrower than the four fixed panels leaves the hint panel with nothing.
    int x = 0;
    for (int i = 0; i < PanelCount; ++i) {
        const int w = std::max(0, i == PanelCount - 1 ? width() - x : panelWidth(i));
        m_panels[i]->setGeometry(x, 0, w, Height);
        x += w;
    }
}
