#pragma once

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace spotra {

// A failure of a command, carrying the text the user is shown, and the file it concerns. Each
// feature words its own failures beside its code (CodecMessages, FileMessages, ...); here are
// the words every layer shares: a system error's reason, out of memory.
class AppError : public std::runtime_error {
    // The texts are in the user's language where the program has a translation.
    Q_DECLARE_TR_FUNCTIONS(spotra::AppError)

public:
    explicit AppError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }
    // The file the failure concerns, for the error box to name under the message; empty when
    // the message names it already or concerns no file.
    const QString &fileName() const noexcept { return m_fileName; }
    // This failure, concerning the file at path (unless its message already names it).
    AppError inFile(const QString &path) const
    {
        AppError named(*this);
        if (!m_message.contains(path))
            named.m_fileName = path;
        return named;
    }

    // This failure, marked as a decoder's failure on the data it was given (not on reaching them):
    // what a reader tried on a file whose name promised another format says more of why.
    AppError asDecodingError() const
    {
        AppError marked(*this);
        marked.m_decodingError = true;
        return marked;
    }
    bool isDecodingError() const noexcept { return m_decodingError; }
    // This failure with what else is known about it after the message: "message; note".
    AppError withNote(const QString &note) const
    {
        AppError noted(m_message + QStringLiteral("; ") + note);
        noted.m_fileName = m_fileName;
        noted.m_decodingError = m_decodingError;
        return noted;
    }

    static AppError outOfMemory() { return AppError(tr("Out of memory")); }

    // The system's reason for the error number errnum, in words: in the user's language for the
    // errors files commonly meet, the system's own text for the rest; empty for 0.
    static QString systemReason(int errnum)
    {
        switch (errnum) {
        case 0:
            return {};
        case ENOENT:
            return tr("No such file or directory");
        case ENOTDIR:
            return tr("Not a directory");
        case EISDIR:
            return tr("Is a directory");
        case EACCES:
            return tr("Permission denied");
        case EPERM:
            return tr("Operation not permitted");
        case EROFS:
            return tr("Read-only file system");
        case ENOSPC:
            return tr("No space left on device");
        case EDQUOT:
            return tr("Disk quota exceeded");
        case EFBIG:
            return tr("File too large");
        case EMFILE:
            return tr("Too many open files in this program");
        case ENFILE:
            return tr("Too many open files in the system");
        case EIO:
            return tr("Input/output error");
        case ENAMETOOLONG:
            return tr("File name too long");
        case ELOOP:
            return tr("Too many levels of symbolic links");
        case EBUSY:
        case ETXTBSY:
            return tr("The file is busy");
        case ENOMEM:
            return tr("Cannot allocate memory");
        case ENXIO:
            return tr("No such device or address");
        case EOVERFLOW:
            return tr("Value too large for defined data type");
        default:
            return qt_error_string(errnum);
        }
    }
    // This failure with a reason after its text ("I/O error 28: No space left on device"); the
    // file it concerns stays named.
    AppError because(const QString &reason) const
    {
        AppError explained(withReason(m_message, reason));
        explained.m_fileName = m_fileName;
        return explained;
    }
    // The same with the system's reason for the error number errnum.
    AppError becauseOfSystemError(int errnum) const { return because(systemReason(errnum)); }

private:
    // "message: reason", or the message alone when there is no reason.
    static AppError withReason(const QString &message, const QString &reason)
    {
        return AppError(reason.isEmpty() ? message : message + QStringLiteral(": ") + reason);
    }

    QString m_message;
    QString m_fileName;
    bool m_decodingError = false;
};

// Runs work, which reads or writes the file at path; a failure it throws goes on naming the file.
template <typename Work>
decltype(auto) namingFailuresAfter(const QString &path, Work &&work)
{
    try {
        return work();
    } catch (const AppError &e) {
        throw e.inFile(path);
    }
}

// The plain (non-error) message shown when a mask is to be saved under a name that is no bitmap.
inline QString cannotSaveMaskMessage(const QString &upperExtension)
{
    return QCoreApplication::translate("spotra::AppError", "Can not save mask to a %1 file").arg(upperExtension);
}

// The notice, shown in the hint panel after an import (of any kind), that leftOut markers were
// not added because the store holds no more than capacity.
inline QString storeFullNotice(std::size_t leftOut, int capacity)
{
    return QCoreApplication::translate("spotra::AppError", "Markers not added because the store is full (%2 at most): %1")
        .arg(QString::number(qulonglong(leftOut)), QString::number(capacity));
}

} // namespace spotra
