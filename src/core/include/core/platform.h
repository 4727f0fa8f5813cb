#pragma once

#include <QByteArray>

#include <cstddef>
#include <sys/types.h>
#include <sys/uio.h>

// What the program asks of the system beyond plain POSIX, in one place: on Linux the kernel's own
// faster ways, elsewhere a plain way that gives the same result (slower, or without the
// advantage each names). File names are the system's bytes (nativeName()).
namespace spotra::platform {

// Asks that [start, start + length) lie in huge pages (2 MiB), where the system has them: the first
// touch of small pages costs more than writing them. Nothing elsewhere.
void adviseHugePages(void *start, std::size_t length);

// Takes the first-touch page faults of [start, start + length) for writing now, ahead of a writer on
// another thread. False where the system cannot (Linux before 5.14, elsewhere): the writer then
// takes them itself.
bool populateForWriting(void *start, std::size_t length);

// Writes the n buffers to fd in order, with one system call where the system gathers them (writev);
// the plain way writes the first one that is not empty. Returns the bytes written, which may be fewer than asked, or -1
// with errno set, as write() does.
ssize_t writeGathered(int fd, const iovec *buffers, int n);

// Whether this process may access the file in mode (R_OK, W_OK, X_OK, or-ed) as its effective user,
// the one its reads and writes are made as (eaccess; faccessat with AT_EACCESS).
bool effectiveUserMay(const QByteArray &path, int mode);

// Renames from to to, never over a file that is there (renameat2 with RENAME_NOREPLACE). Returns 0,
// or -1 with errno set; ENOSYS or EINVAL where the system or the file system cannot promise it (the
// caller then looks whether the name is taken and renames plainly).
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to);

// A descriptor that holds the file (not a link) path names open without reading it (O_PATH), so
// that the system frees the file's blocks when it is closed, not when its last name goes; -1 when
// it cannot be had. The plain way opens the file for reading.
int holdFile(const QByteArray &path);

// The plain ways, which the functions above take where the system has no faster one; built on
// every system so that they are tested on every one.
namespace plain {
ssize_t writeGathered(int fd, const iovec *buffers, int n);
bool effectiveUserMay(const QByteArray &path, int mode);
int renameWithoutReplacing(const QByteArray &from, const QByteArray &to);
int holdFile(const QByteArray &path);
} // namespace plain

} // namespace spotra::platform
