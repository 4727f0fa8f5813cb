#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace spotra {

// Runs a command of the window and catches whatever it throws: the text of the error box for the
// failure (see errorBoxText), or nothing when it succeeded. Program errors carry their own text,
// and the name of the file they concern on a line of its own below it; running out of memory
// gives "Out of memory"; any other exception its own description. A reading the user cancelled
// (ReadingCancelled) is no failure.
std::optional<QString> failureOf(const std::function<void()> &command);

// The text of an error box: a full stop is appended unless the message is empty or its last
// character sorts at or below ".".
QString errorBoxText(const QString &message);

} // namespace spotra
