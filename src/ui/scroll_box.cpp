/*
 * A scroll area that moves vertically by a fixed number of pixels for each full wheel step,
 * collecting smaller turns until they make one.
 */
#include "ui/scroll_box.h"

#include <QScrollBar>
#include <QWheelEvent>

ScrollBox::ScrollBox(QWidget *parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::StyledPanel);
}

void ScrollBox::turnWheel(int angleDeltaY)
{
    // What is left below a full step stays for the next turn, with its sign, so opposite turns
    // cancel out.
    m_wheelRemainder += angleDeltaY;
    while (m_wheelRemainder >= WheelUnitsPerStep) {
        m_wheelRemainder -= WheelUnitsPerStep;
        ScrollBox1MouseWheelUp();
    }
    while (m_wheelRemainder <= -WheelUnitsPerStep) {
        m_wheelRemainder += WheelUnitsPerStep;
        ScrollBox1MouseWheelDown();
    }
}

void ScrollBox::ScrollBox1MouseWheelUp()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() - PixelsPerStep);
}

void ScrollBox::ScrollBox1MouseWheelDown()
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + PixelsPerStep);
}

void ScrollBox::wheelEvent(QWheelEvent *event)
{
    turnWheel(event->angleDelta().y());
    event->accept();
}
