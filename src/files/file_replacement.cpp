#include "file_replacement.h"

#include "core/native_name.h"
#include "core/parallel_for.h"
#include "core/platform.h"

#include "files/file_messages.h"
#include "files/text_file.h"
#include "files/text_file_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace spotra {

namespace {

// An open descriptor that is closed on every path; a temporary file is also removed unless kept.
// The data go straight to the descriptor, piece by piece, as they come.
class OutputFile : public ByteSink {
public:
    OutputFile(const QString &path, const ReplacementRules &rules, int fd, QByteArray temporary = {})
        : m_path(path), m_rules(rules), m_fd(fd), m_temporary(std::move(temporary)) {}
    ~OutputFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    int fd() const { return m_fd; }

    // The file is synced once complete: from then on, the disk is sent what has been written every
    // few MiB, while the rest is still being made, so that the sync at the end has little left to
    // wait for. This only starts the disk's work early; errors are the sync's to report.
    void startWritebackEarly() { m_startWriteback = true; }

    bool write(const char *p, qsizetype left) override
    {
        while (left > 0 && m_writeError == 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (!wrote(n))
                continue;
            p += n;
            left -= n;
        }
        return m_writeError == 0;
    }

    bool writePieces(const Piece *pieces, qsizetype count) override
    {
        constexpr int Batch = 64; // pieces a system call, well under IOV_MAX
        qsizetype next = 0;       // the first piece not yet written whole
        qsizetype done = 0;       // bytes of it already written
        while (m_writeError == 0) {
            while (next < count && done == pieces[next].size) {
                ++next;
                done = 0;
            }
            if (next == count)
                break;
            iovec batch[Batch];
            int n = 0;
            for (qsizetype i = next; i < count && n < Batch; ++i, ++n) {
                const qsizetype from = i == next ? done : 0;
                batch[n] = {const_cast<char *>(pieces[i].data + from), size_t(pieces[i].size - from)};
            }
            ssize_t written = platform::writeGathered(m_fd, batch, n);
            if (!wrote(written))
                continue;
            while (written > 0) {
                const qsizetype step = std::min<qsizetype>(written, pieces[next].size - done);
                done += step;
                written -= step;
                if (done == pieces[next].size) {
                    ++next;
                    done = 0;
                }
            }
        }
        return m_writeError == 0;
    }

    bool writeAt(qint64 offset, const char *p, qsizetype left) override
    {
        // Offsets count from the first byte written; a file replaced in place starts empty too.
        while (left > 0 && m_writeError == 0) {
            const ssize_t n = ::pwrite(m_fd, p, size_t(left), off_t(offset));
            if (n <= 0) {
                if (n == 0)
                    m_writeError = ENOSPC;
                else if (errno != EINTR)
                    m_writeError = errno;
                continue;
            }
            p += n;
            offset += n;
            left -= n;
        }
        return m_writeError == 0;
    }
    // Runs the producer of the data; a piece that could not be written is the failure, whatever
    // the producer made of it.
    void writeAll(const std::function<void(ByteSink &)> &produce)
    {
        try {
            produce(*this);
        } catch (...) {
            if (m_writeError != 0)
                failWith(m_writeError);
            throw;
        }
        if (m_writeError != 0)
            failWith(m_writeError);
    }

    void close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            fail();
    }

    // Moves the finished temporary file over the target.
    void renameOver(const QByteArray &target)
    {
        if (::rename(m_temporary.constData(), target.constData()) != 0)
            fail();
        m_temporary.clear();
    }

    [[noreturn]] void fail() const { failWith(errno); }
    [[noreturn]] void failWith(int errnum) const { throw m_rules.error(ReplacementStep::Write, errnum, m_path); }

private:
    // Takes the result of a write: false when nothing was written (the error is kept unless the
    // call was only interrupted, and a file that takes no bytes is full).
    bool wrote(ssize_t n)
    {
        if (n <= 0) {
            if (n == 0)
                m_writeError = ENOSPC;
            else if (errno != EINTR)
                m_writeError = errno;
            return false;
        }
        m_written += n;
        if (m_startWriteback && m_written - m_sentToDisk >= WritebackStep) {
            ::sync_file_range(m_fd, m_sentToDisk, m_written - m_sentToDisk, SYNC_FILE_RANGE_WRITE);
            m_sentToDisk = m_written;
        }
        return true;
    }

    static constexpr off_t WritebackStep = off_t(8) << 20;

    QString m_path;
    const ReplacementRules &m_rules;
    int m_fd;
    QByteArray m_temporary;
    int m_writeError = 0;
    bool m_startWriteback = false;
    off_t m_written = 0;
    off_t m_sentToDisk = 0;
};

[[noreturn]] void failToCreate(const ReplacementRules &rules, int errnum, const QString &target)
{
    throw rules.error(ReplacementStep::Create, errnum, target);
}

// The file a chain of symbolic links leads to, even when it does not exist yet.
QString followLinks(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// Why what an lstat() found may not be replaced as a plain file; 0 when it may.
int notPlainFile(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return EACCES;
    return 0;
}

void writeInPlace(const QString &target, const std::function<void(ByteSink &)> &data, const ReplacementRules &rules)
{
    if (!rules.plainFileOnly) {
        const int fd = ::open(nativeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            failToCreate(rules, errno, target);
        OutputFile file(target, rules, fd);
        file.writeAll(data);
        file.close();
        return;
    }
    // What is opened is looked at before anything of it is cut: it may have changed since the name
    // was. A pipe must not make the open wait.
    const int fd = ::open(nativeName(target).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        failToCreate(rules, errno, target);
    OutputFile file(target, rules, fd);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        failToCreate(rules, errno, target);
    if (const int refused = notPlainFile(st))
        failToCreate(rules, refused, target);
    if (::ftruncate(fd, 0) != 0)
        file.fail();
    file.writeAll(data);
    file.close();
}

// Creates a new, empty file with an unused name in the folder; -1 with errno set on failure.
int createTemporary(const QByteArray &folder, mode_t mode, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.spotra-" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the replacement the old file's owner and group where the system allows it. Only the
// superuser may give a file away, so anyone else's replacement simply stays theirs.
void keepOwner(int fd, const struct stat &old)
{
    if (old.st_uid == ::geteuid() && old.st_gid == ::getegid())
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        return;
}

// Once the last name and descriptor of a large file are gone, the system frees its cached pages
// and its blocks, which takes about as long as writing it did (130 ms for 288 MiB here). The
// replaced file is held open across the rename and let go of by a task of the worker pool (which
// the application waits for when it ends), so that a save is done as soon as the new file is in
// place.
constexpr off_t LargeFile = off_t(16) << 20;

int holdLargeFile(const QByteArray &path, const struct stat &file)
{
    return file.st_size >= LargeFile ? platform::holdFile(path) : -1;
}

void letGoInBackground(int fd)
{
    if (fd < 0)
        return;
    workerPool().start([fd] { ::close(fd); });
}

} // namespace

QString plainFileRefusal(const QString &path)
{
    struct stat st;
    if (::lstat(nativeName(path).constData(), &st) != 0)
        return {};
    switch (notPlainFile(st)) {
    case ELOOP:
        return FileMessages::isSymbolicLink();
    case EISDIR:
        return FileMessages::notARegularFile(true);
    case EACCES:
        return S_ISREG(st.st_mode) ? FileMessages::isExecutable() : FileMessages::notARegularFile(false);
    default:
        return {};
    }
}

void replaceFile(const QString &path, const QByteArray &data, const ReplacementRules &rules)
{
    replaceFile(path, [&data](ByteSink &file) { file.write(data.constData(), data.size()); }, rules);
}

void replaceFile(const QString &path, const std::function<void(ByteSink &)> &data, const ReplacementRules &rules)
{
    if (path.isEmpty())
        failToCreate(rules, ENOENT, path);
    // A plain file only is replaced where its name is: a link there is refused, not followed. The
    // rename below replaces the name itself, so a link put there meanwhile is what it would replace.
    const QString target = rules.plainFileOnly ? path : followLinks(path);
    const QByteArray nativeTarget = nativeName(target);

    struct stat old;
    const bool exists = (rules.plainFileOnly ? ::lstat(nativeTarget.constData(), &old)
                                             : ::stat(nativeTarget.constData(), &old)) == 0;
    if (!exists && errno != ENOENT)
        failToCreate(rules, errno, target);
    if (exists && rules.plainFileOnly) {
        if (const int refused = notPlainFile(old))
            failToCreate(rules, refused, target);
    }
    if (exists) {
        if (S_ISDIR(old.st_mode))
            failToCreate(rules, EISDIR, target);
        if (!S_ISREG(old.st_mode)) {
            // A device or a pipe: nothing there to keep, and a rename would destroy it.
            if (!rules.writeIntoDevices)
                failToCreate(rules, EACCES, target);
            return writeInPlace(target, data, rules);
        }
        // A read-only file stays read-only, even for a user who may replace it in its folder.
        // AT_EACCESS asks as the effective user, as open() would.
        if (::faccessat(AT_FDCWD, nativeTarget.constData(), W_OK, AT_EACCESS) != 0)
            failToCreate(rules, errno, target);
    }

    QByteArray temporary;
    // Until it gets the old file's permissions, a replacement is readable by its owner only.
    const int fd = createTemporary(folderOf(nativeTarget), exists ? 0600 : 0666, temporary);
    if (fd < 0) {
        if (exists && (errno == EACCES || errno == EPERM))
            return writeInPlace(target, data, rules); // a protected folder holding a writable file
        failToCreate(rules, errno, target);
    }
    OutputFile file(target, rules, fd, temporary);
    file.startWritebackEarly();
    file.writeAll(data);
    if (exists) {
        keepOwner(fd, old);
        if (::fchmod(fd, old.st_mode & 0777) != 0)
            file.fail();
    }
    if (::fsync(fd) != 0)
        file.fail();
    file.close();
    const int replaced = exists ? holdLargeFile(nativeTarget, old) : -1;
    try {
        file.renameOver(nativeTarget);
    } catch (...) {
        letGoInBackground(replaced);
        throw;
    }
    letGoInBackground(replaced);
}

} // namespace spotra
