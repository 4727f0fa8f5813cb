#pragma once

#include <QString>

// The application title for a program file: its name without folder, cut before the first ".",
// every character after the first in lower case ("/opt/ABC.D.EXE" gives "Abc").
QString applicationTitle(const QString &programPath);

// The text of an error box: a full stop is appended unless the message is empty or its last
// character sorts at or below ".".
QString errorBoxText(const QString &message);
