#pragma once

#include <QByteArray>
#include <QString>

// Reads a whole file. Fails with "Cannot open file <path>" when it cannot be opened and
// "Stream read error" when reading fails.
QByteArray readWholeFile(const QString &path);

// Replaces the file at path with data as one step: the data go to a temporary file in the same
// folder, which is renamed over the target only when complete, so a failure leaves any old file
// as it was. An existing file in a folder where no temporary file may be made is written in
// place. Fails with "Cannot create file <path>" or "Stream write error".
void writeFileAtomically(const QString &path, const QByteArray &data);
