#pragma once

#include "core/app_error.h"

#include <QByteArray>
#include <QString>

namespace spotra {

// The user's message for a system error number met while opening, reading, writing or closing
// the text file at path: the program's own words ("File access denied"), then the system's reason
// ("Permission denied"), naming the file. ENOENT tells a missing file from a missing folder by
// looking at the file's folder.
AppError textFileError(int errnum, const QString &path);

// The folder part of a path in the system's encoding: everything before the last "/", "/" for
// a file in the root and "." for a bare name.
QByteArray folderOf(const QByteArray &nativePath);

} // namespace spotra
