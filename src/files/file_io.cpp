#include "files/file_io.h"

#include "workspace/app_error.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void openRegularFile(QFile &file, const QString &path)
{
    // Only a regular file has a size and an end; opening a named pipe would even wait for a
    // writer that may never come.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw AppError::cannotOpenFile(path);
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::cannotOpenFile(path);
}

QByteArray readWholeFile(const QString &path)
{
    QFile file;
    openRegularFile(file, path);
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

FileReplacement::FileReplacement(const QString &path)
{
    // QSaveFile renames its finished temporary file over the target. That must not replace a
    // file the user may not write (refused as a direct create would be; AT_EACCESS asks with the
    // effective user, as open() does), nor a device or pipe, which it would destroy.
    const QByteArray native = QFile::encodeName(path);
    struct stat target;
    const bool exists = ::stat(native.constData(), &target) == 0;
    if (exists && (!S_ISREG(target.st_mode) || ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0))
        throw AppError::cannotCreateFile(path);
    m_save = std::make_unique<QSaveFile>(path);
    if (m_save->open(QIODevice::WriteOnly))
        return;
    const int error = errno;
    m_save.reset();
    // An existing file in a folder where no temporary file may be made, but the file itself may
    // be written: written in place, which a save must not refuse.
    if (!exists || (error != EACCES && error != EPERM))
        throw AppError::cannotCreateFile(path);
    m_inPlace = std::make_unique<QFile>(path);
    if (!m_inPlace->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError::cannotCreateFile(path);
}

FileReplacement::~FileReplacement() = default; // an uncommitted QSaveFile removes its temporary file

bool FileReplacement::write(const char *data, qsizetype size)
{
    if (m_failed)
        return false;
    QFileDevice &file = m_save ? static_cast<QFileDevice &>(*m_save) : *m_inPlace;
    m_failed = file.write(data, size) != size;
    return !m_failed;
}

void FileReplacement::commit()
{
    if (m_save) {
        // commit() does not report a failed flush of Qt's write buffer (QTBUG-75077), which would
        // rename a cut-off file over the old one: flush by hand and check.
        if (m_failed || !m_save->flush()) {
            m_save->cancelWriting();
            throw AppError::streamWrite();
        }
        if (!m_save->commit())
            throw AppError::streamWrite();
        return;
    }
    if (m_failed || !m_inPlace->flush())
        throw AppError::streamWrite();
    m_inPlace->close();
    if (m_inPlace->error() != QFileDevice::NoError)
        throw AppError::streamWrite();
}

void writeFileAtomically(const QString &path, const QByteArray &data)
{
    FileReplacement file(path);
    file.write(data.constData(), data.size());
    file.commit();
}
