#pragma once

#include <QString>

namespace spotra {

// The application title for a program file: its name without folder, cut before the first ".",
// every character after the first in lower case ("/opt/ABC.D.EXE" gives "Abc"). Made by hand rather
// than taken from QCoreApplication::applicationName(), because the caption of the window and of
// every error box must follow the name the program file has, whatever it is renamed to.
QString applicationTitle(const QString &programPath);

} // namespace spotra
