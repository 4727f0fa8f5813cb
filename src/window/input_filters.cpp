/*
 * Application-wide event filters that stop or redirect mouse, key and wheel input before the
 * widget it is meant for gets it. The base class registers itself with the application for as long
 * as it lives, and the subclasses decide in eventFilter(), where true swallows the event and false
 * lets it go on.
 */
#include "window/input_filters.h"

#include "window/picture_scroll_area.h"
#include "window/spin_edit.h"
#include "window/wheel_route.h"

#include <QApplication>
#include <QWheelEvent>

namespace spotra {

ApplicationEventFilter::ApplicationEventFilter(QObject *parent) : QObject(parent)
{
    // The filter sees the events of the whole application, so the QApplication must exist before
    // it is built.
    qApp->installEventFilter(this);
}

ApplicationEventFilter::~ApplicationEventFilter()
{
    qApp->removeEventFilter(this);
}

InputHold::InputHold(std::function<bool()> active, std::function<bool(QObject *)> held, QObject *parent)
    : ApplicationEventFilter(parent), m_active(std::move(active)), m_held(std::move(held))
{
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        // The hold is asked about first; m_held is called only while it is active. Other event
        // types, such as paints and timers, pass even then.
        return m_active() && m_held(watched);
    default:
        return false;
    }
}

NumberBoxLeaving::NumberBoxLeaving(QWidget *window, QWidget *picture)
    : ApplicationEventFilter(window), m_window(window), m_picture(picture)
{
}

bool NumberBoxLeaving::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    auto *clicked = qobject_cast<QWidget *>(watched);
    QWidget *focused = m_window->focusWidget();
    // The focus sits in the box's inner line edit, so the box is looked for one level up. A press
    // on the box's own arrows keeps the focus there.
    auto *box = focused ? qobject_cast<SpinEdit *>(focused->parentWidget()) : nullptr;
    if (!box || !clicked || clicked->window() != m_window || box->isAncestorOf(clicked))
        return false;
    // An enabled widget that takes the focus by click will move it itself.
    if (clicked->isEnabled() && (clicked->focusPolicy() & Qt::ClickFocus))
        return false;
    m_picture->setFocus(Qt::MouseFocusReason);
    // The press still goes on to the clicked widget.
    return false;
}

WheelToFocus::WheelToFocus(QWidget *window, PictureScrollArea *picture)
    : ApplicationEventFilter(window), m_window(window), m_picture(picture)
{
}

bool WheelToFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;
    const WheelRoute route = wheelRouteOver(widget);
    if (route == WheelRoute::UnderPointer)
        return false;
    if (route == WheelRoute::Focus && m_window->focusWidget() == m_picture)
        m_picture->turnWheel(*static_cast<QWheelEvent *>(event));
    // Swallowed even where nothing scrolled, so that a box under the pointer does not change its
    // value.
    return true;
}

} // namespace spotra
