#pragma once

class QWidget;

namespace spotra {

// Where a turn of the wheel over a widget of the main window goes.
enum class WheelRoute {
    Focus,        // to the control with the keyboard focus, wherever the pointer is
    UnderPointer, // to the list under the pointer (a list in a dock)
    Nowhere,      // to nothing (the rest of a dock: its buttons and boxes)
};

WheelRoute wheelRouteOver(const QWidget *widget);

} // namespace spotra
