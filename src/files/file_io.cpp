#include "files/file_io.h"

#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "file_replacement.h"
#include "files/file_messages.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

FileByteSource::FileByteSource(const QString &path)
{
    openRegularFile(m_file, path);
}

qint64 FileByteSource::read(char *buffer, qint64 capacity)
{
    return m_file.read(buffer, capacity);
}

qint64 FileByteSource::bytesLeft() const
{
    const qint64 size = m_file.size();
    return size >= m_file.pos() ? size - m_file.pos() : -1;
}

void openRegularFile(QFile &file, const QString &path)
{
    // Only a regular file has a size and an end; opening a named pipe would even wait for a
    // writer that may never come, and opening a device can do something. The name is looked at
    // first; what is then opened (without waiting) is looked at again, in case the name changed.
    const QByteArray name = nativeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        throw FileMessages::cannotOpenFile(path, AppError::systemReason(errno));
    if (!S_ISREG(st.st_mode))
        throw FileMessages::cannotOpenFile(path, FileMessages::notARegularFile(S_ISDIR(st.st_mode)));
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw FileMessages::cannotOpenFile(path, AppError::systemReason(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileMessages::cannotOpenFile(path, FileMessages::notARegularFile(S_ISDIR(st.st_mode)));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileMessages::cannotOpenFile(path);
    }
}

namespace {

// The first n bytes of the open file, fewer when it ends sooner (it may shrink while it is read).
QByteArray readUpTo(QFile &file, qint64 n)
{
    QByteArray data;
    try {
        data.resize(qsizetype(n));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    qint64 done = 0;
    while (done < n) {
        const qint64 got = file.read(data.data() + done, n - done);
        if (got < 0)
            throw CodecMessages::streamRead().becauseOfSystemError(errno);
        if (got == 0)
            break;
        done += got;
    }
    data.truncate(qsizetype(done));
    return data;
}

} // namespace

QByteArray readWholeFile(const QString &path)
{
    QFile file;
    openRegularFile(file, path);
    return readUpTo(file, file.size());
}

QByteArray readFileHead(const QString &path, qsizetype n)
{
    QFile file;
    openRegularFile(file, path);
    return readUpTo(file, n);
}

void writeFileAtomically(const QString &path, const QByteArray &data, LinkAtName link)
{
    writeFileAtomically(path, [&data](ByteSink &file) { file.write(data.constData(), data.size()); }, link);
}

void writeFileAtomically(const QString &path, const std::function<void(ByteSink &)> &write, LinkAtName link)
{
    // A picture save creates a file: whatever else holds the name (a device, a pipe) is refused
    // as a failed create, and its messages name the step that failed, not the error number.
    // Where only a plain file may be replaced, a refusal says what holds the name instead.
    const bool plainFileOnly = link == LinkAtName::Refused;
    ReplacementRules rules{false, [&path, plainFileOnly](ReplacementStep step, int errnum, const QString &target) {
                               if (step == ReplacementStep::Create) {
                                   const QString refusal = plainFileOnly ? plainFileRefusal(target) : QString();
                                   if (!refusal.isEmpty())
                                       return FileMessages::cannotCreateFile(path).because(refusal);
                                   return FileMessages::cannotCreateFile(path).becauseOfSystemError(errnum);
                               }
                               return CodecMessages::streamWrite().becauseOfSystemError(errnum);
                           }};
    rules.plainFileOnly = plainFileOnly;
    replaceFile(path, write, rules);
}

} // namespace spotra
