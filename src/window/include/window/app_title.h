#pragma once

#include <QString>

namespace spotra {

// The application title for a program file: its name without folder, cut before the first ".",
// every character after the first in lower case ("/opt/ABC.D.EXE" gives "Abc").
QString applicationTitle(const QString &programPath);

} // namespace spotra
