#include "files/file_replacement.h"

#include "files/text_file_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open descriptor that is closed on every path; a temporary file is also removed unless kept.
class OutputFile {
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

    void writeAll(const QByteArray &data)
    {
        const char *p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail();
            }
            p += n;
            left -= n;
        }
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

    [[noreturn]] void fail() const { throw m_rules.error(ReplacementStep::Write, errno, m_path); }

private:
    QString m_path;
    const ReplacementRules &m_rules;
    int m_fd;
    QByteArray m_temporary;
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

void writeInPlace(const QString &target, const QByteArray &data, const ReplacementRules &rules)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        failToCreate(rules, errno, target);
    OutputFile file(target, rules, fd);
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

} // namespace

void replaceFile(const QString &path, const QByteArray &data, const ReplacementRules &rules)
{
    if (path.isEmpty())
        failToCreate(rules, ENOENT, path);
    const QString target = followLinks(path);
    const QByteArray nativeTarget = QFile::encodeName(target);

    struct stat old;
    const bool exists = ::stat(nativeTarget.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        failToCreate(rules, errno, target);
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
    file.writeAll(data);
    if (exists) {
        keepOwner(fd, old);
        if (::fchmod(fd, old.st_mode & 0777) != 0)
            file.fail();
    }
    if (::fsync(fd) != 0)
        file.fail();
    file.close();
    file.renameOver(nativeTarget);
}
