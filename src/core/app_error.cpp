/*
 * Turns a system error number into words for the user: the numbers listed get a text that tr() can
 * translate, the rest the C library's own.
 */
#include "core/app_error.h"

#include <cerrno>
#include <cstring>

namespace spotra {

QString AppError::systemReason(int errnum)
{
    // The system's own words, as strerror gives them in English; ours so that they are translated.
    switch (errnum) {
    case ENOENT: return tr("No such file or directory");
    case EACCES: return tr("Permission denied");
    case EPERM: return tr("Operation not permitted");
    case ENOTDIR: return tr("Not a directory");
    case EISDIR: return tr("Is a directory");
    case ELOOP: return tr("Too many levels of symbolic links");
    case ENAMETOOLONG: return tr("File name too long");
    case EMFILE: return tr("Too many open files");
    case ENFILE: return tr("Too many open files in system");
    case ENOMEM: return tr("Cannot allocate memory");
    case EIO: return tr("Input/output error");
    case ENXIO: return tr("No such device or address");
    case EOVERFLOW: return tr("Value too large for defined data type");
    // strerror() gives bytes in the locale's encoding, hence fromLocal8Bit(), which also copies
    // them out of a buffer that a later call may overwrite.
    default: return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

} // namespace spotra
