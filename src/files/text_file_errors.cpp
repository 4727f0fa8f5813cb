/*
 * Turns an errno value and a path into an AppError: describedError picks the message by cause,
 * then textFileError adds the system's reason and the file.
 */
#include "files/text_file_errors.h"

#include "core/native_name.h"
#include "files/file_messages.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace spotra {

QByteArray folderOf(const QByteArray &nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    // A bare name such as a.txt lies in the current folder.
    if (slash < 0)
        return QByteArrayLiteral(".");
    // For /a.txt, left(0) would give an empty path instead of the root.
    if (slash == 0)
        return QByteArrayLiteral("/");
    return nativePath.left(slash);
}

namespace {

bool folderExists(const QString &path)
{
    // folderOf would answer "." for an empty path, and ENOENT would then be reported as a missing
    // file.
    if (path.isEmpty())
        return false;
    struct stat st;
    return ::stat(folderOf(nativeName(path)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

namespace {

// The program's own word for the error, by the causes the marker text file names.
AppError describedError(int errnum, const QString &path)
{
    switch (errnum) {
    case ENOENT:
        return folderExists(path) ? FileMessages::fileNotFound() : FileMessages::invalidFilename();
    case ENOTDIR:
        return FileMessages::invalidFilename();
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return FileMessages::fileAccessDenied();
    case EMFILE:
    case ENFILE:
        return FileMessages::tooManyOpenFiles();
    default:
        return FileMessages::ioError(errnum);
    }
}

} // namespace

AppError textFileError(int errnum, const QString &path)
{
    return describedError(errnum, path).becauseOfSystemError(errnum).inFile(path);
}

} // namespace spotra
