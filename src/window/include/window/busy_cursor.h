#pragma once

#include <QGuiApplication>

namespace spotra {

// Shows the wait cursor over the whole program while it lives: made at the start of a command
// that may take longer than a blink (opening, saving, importing, comparing), it is undone on every
// way out of the command, a thrown failure included, so the error box never shows under it.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace spotra
