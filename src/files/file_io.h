#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file. Fails with "Cannot open file <path>" when it cannot be opened and
// "Stream read error" when reading fails.
QByteArray readWholeFile(const QString &path);

// Replaces the file at path with data through replaceFile(), as a picture save does: a device or
// pipe at the name is refused. Fails with "Cannot create file <path>" when the target cannot be
// created or opened and "Stream write error" when writing it fails.
void writeFileAtomically(const QString &path, const QByteArray &data);
