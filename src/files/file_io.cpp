#include "files/file_io.h"

#include "core/app_error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray readWholeFile(const QString &path)
{
    // Only a regular file has a size and an end; opening a named pipe would even wait for a
    // writer that may never come.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw AppError::cannotOpenFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::cannotOpenFile(path);
    const qint64 size = file.size();
    QByteArray data;
    try {
        data.resize(qsizetype(size));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(data.data() + done, size - done);
        if (n < 0)
            throw AppError::streamRead();
        if (n == 0)
            break; // the file shrank while we read it
        done += n;
    }
    data.truncate(qsizetype(done));
    return data;
}

namespace {

// Writes data straight into an existing file; for a folder where no temporary file may be made
// but the file itself may be written, which a save must not refuse.
void writeInPlace(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError::cannotCreateFile(path);
    if (file.write(data) != data.size() || !file.flush())
        throw AppError::streamWrite();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw AppError::streamWrite();
}

} // namespace

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    // QSaveFile renames its finished temporary file over the target. That must not replace a
    // file the user may not write (refused as a direct create would be; AT_EACCESS asks with the
    // effective user, as open() does), nor a device or pipe, which it would destroy.
    const QByteArray native = QFile::encodeName(path);
    struct stat target;
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (exists && (!S_ISREG(target.st_mode) || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0))
        throw AppError::cannotCreateFile(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM))
            return writeInPlace(path, data);
        throw AppError::cannotCreateFile(path);
    }
    // commit() does not report a failed flush of Qt's write buffer (QTBUG-75077), which would
    // rename a cut-off file over the old one: flush by hand and check.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        throw AppError::streamWrite();
    }
    if (!file.commit())
        throw AppError::streamWrite();
}
