/*
 * Gives the rest of the program one set of system calls whose implementation is picked at compile
 * time. On Linux each function makes a single kernel or library call; elsewhere it forwards to its
 * namesake in plain, or does nothing for the two memory requests. Nothing here retries or keeps
 * state, so short writes and failures are left to the caller.
 */
#include "core/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

namespace spotra::platform {

namespace plain {

ssize_t writeGathered(int fd, const iovec *buffers, int n)
{
    // The first buffer that holds anything: an empty one would read as a full disk.
    int first = 0;
    while (first < n && buffers[first].iov_len == 0)
        ++first;
    // With lengths 0, 0, 5, first ends at 2 and only those 5 bytes are offered; later buffers need
    // another call. When all are empty, fd is not touched.
    return first < n ? ::write(fd, buffers[first].iov_base, buffers[first].iov_len) : 0;
}

bool effectiveUserMay(const QByteArray &path, int mode)
{
    // Without AT_EACCESS the check would use the real user ID.
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

int renameWithoutReplacing(const QByteArray &, const QByteArray &)
{
    // No system call runs here to set errno.
    errno = ENOSYS;
    return -1;
}

int holdFile(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when path names a FIFO.
    return ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
}

} // namespace plain

#ifdef __linux__

void adviseHugePages(void *start, std::size_t length)
{
#ifdef MADV_HUGEPAGE
    ::madvise(start, length, MADV_HUGEPAGE); // a kernel without them keeps small pages
#else
    (void)start;
    (void)length;
#endif
}

bool populateForWriting(void *start, std::size_t length)
{
#ifdef MADV_POPULATE_WRITE
    // madvise needs a page-aligned start; after a failure, part of the range may already be
    // populated.
    return ::madvise(start, length, MADV_POPULATE_WRITE) == 0;
#else
    (void)start;
    (void)length;
    return false;
#endif
}

ssize_t writeGathered(int fd, const iovec *buffers, int n)
{
    return ::writev(fd, buffers, n);
}

bool effectiveUserMay(const QByteArray &path, int mode)
{
    return ::eaccess(path.constData(), mode) == 0;
}

int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

int holdFile(const QByteArray &path)
{
    // O_PATH needs no read permission on the file itself, unlike the plain way.
    return ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

#else

void adviseHugePages(void *, std::size_t) {}

bool populateForWriting(void *, std::size_t)
{
    return false;
}

ssize_t writeGathered(int fd, const iovec *buffers, int n)
{
    return plain::writeGathered(fd, buffers, n);
}

bool effectiveUserMay(const QByteArray &path, int mode)
{
    return plain::effectiveUserMay(path, mode);
}

int renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    return plain::renameWithoutReplacing(from, to);
}

int holdFile(const QByteArray &path)
{
    return plain::holdFile(path);
}

#endif

} // namespace spotra::platform
