#include "files/text_file.h"

#include "core/native_name.h"
#include "file_replacement.h"
#include "files/file_messages.h"
#include "files/text_file_errors.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace spotra {

TextFileReader::TextFileReader(const QString &path, LinkAtName link)
    : m_path(path)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer, perhaps for ever.
    const int noFollow = link == LinkAtName::Refused ? O_NOFOLLOW : 0;
    m_fd = ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
    if (m_fd < 0 && errno == ELOOP && noFollow != 0)
        throw FileMessages::fileAccessDenied().because(FileMessages::isSymbolicLink()).inFile(m_path);
    if (m_fd < 0)
        throw textFileError(errno, m_path);
    // Only a regular file has an end; a pipe or a device may never deliver one. The destructor
    // does not run for a constructor that throws, so the file is closed here.
    struct stat st;
    const int statError = ::fstat(m_fd, &st) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        if (statError != 0)
            throw textFileError(statError, m_path);
        throw FileMessages::fileAccessDenied().because(FileMessages::notARegularFile(false)).inFile(m_path);
    }
}

TextFileReader::~TextFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t TextFileReader::read(char *buf, std::size_t cap)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, cap);
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            throw textFileError(errno, m_path);
    }
}

void TextFileReader::close()
{
    const int fd = m_fd;
    m_fd = -1;
    // On Linux the descriptor is gone even when close reports EINTR.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        throw textFileError(errno, m_path);
}

void replaceTextFile(const QString &path, const QByteArray &data, LinkAtName link)
{
    ReplacementRules rules{true, [](ReplacementStep, int errnum, const QString &target) {
                               return textFileError(errnum, target);
                           }};
    if (link == LinkAtName::Refused) {
        rules.plainFileOnly = true;
        // A refusal gives the reason in the program's words; the rest as they come.
        rules.error = [](ReplacementStep step, int errnum, const QString &target) {
            if (const QString refusal = step == ReplacementStep::Create ? plainFileRefusal(target) : QString();
                !refusal.isEmpty())
                return FileMessages::fileAccessDenied().because(refusal).inFile(target);
            return textFileError(errnum, target);
        };
    }
    replaceFile(path, data, rules);
}

} // namespace spotra
