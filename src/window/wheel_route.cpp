#include "window/wheel_route.h"

#include <QAbstractScrollArea>
#include <QDockWidget>

namespace spotra {

WheelRoute wheelRouteOver(const QWidget *widget)
{
    // A list in a dock scrolls under the pointer, as lists do; what it does not take (at its
    // end) goes no further, so it never scrolls the picture from there.
    bool inList = false;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(w))
            inList = true;
        if (qobject_cast<const QDockWidget *>(w))
            return inList ? WheelRoute::UnderPointer : WheelRoute::Nowhere;
        if (w->isWindow())
            break;
    }
    return WheelRoute::Focus;
}

} // namespace spotra
