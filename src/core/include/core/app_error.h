#pragma once

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace spotra {

// A failure of a command, carrying the text the user is shown. Every message text of
// the program is made here, so the wording lives in one place.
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

    // reason: why the system would not open it (systemReason()), where it is known.
    static AppError cannotOpenFile(const QString &path, const QString &reason = QString())
    {
        return withReason(tr("Cannot open file %1").arg(path), reason);
    }
    // Why a name that is no regular file (a folder, a device, a pipe) gives no picture.
    static QString notARegularFile(bool folder) { return folder ? tr("Is a directory") : tr("Not a regular file"); }
    // Why a name the program keeps its own files under holds nothing it may read or replace.
    static QString isSymbolicLink() { return tr("Is a symbolic link"); }
    static QString isExecutable() { return tr("Is an executable file"); }
    static AppError cannotCreateFile(const QString &path) { return AppError(tr("Cannot create file %1").arg(path)); }
    // reason, here and below: what exactly is wrong with the file, where the reader knows it.
    static AppError bitmapNotValid(const QString &reason = QString())
    {
        return withReason(tr("Bitmap image is not valid"), reason);
    }
    static AppError streamRead(const QString &reason = QString()) { return withReason(tr("Stream read error"), reason); }
    static AppError streamWrite() { return AppError(tr("Stream write error")); }
    // libjpeg's message number, and its own description of the failure where there is one.
    static AppError jpegError(int code, const QString &reason = QString())
    {
        AppError e = withReason(tr("JPEG error #%1").arg(code), reason);
        e.m_jpegError = true;
        return e;
    }
    // Whether this is the JPEG decoder's failure on the data ("JPEG error #n").
    bool isJpegError() const noexcept { return m_jpegError; }
    // This failure with what else is known about it after the message: "message; note".
    AppError withNote(const QString &note) const
    {
        AppError noted(m_message + QStringLiteral("; ") + note);
        noted.m_fileName = m_fileName;
        noted.m_jpegError = m_jpegError;
        return noted;
    }
    // The note of a file whose name says format ("PNG", "TIFF") but whose first bytes do not.
    static QString nameSaysOtherFormat(const QString &format)
    {
        return tr("the name says %1, but the file does not start as one").arg(format);
    }
    // libtiff's own description of the failure, where it gave one.
    static AppError tiffNotValid(const QString &reason = QString())
    {
        return withReason(tr("TIFF image is not valid"), reason);
    }
    // what: "5 samples per pixel", "12 bits per sample", "CMYK colour" ...
    static AppError tiffNotSupported(const QString &what)
    {
        return AppError(tr("TIFF with %1 is not supported").arg(what));
    }
    // libpng's own description of the failure, where it gave one.
    static AppError pngNotValid(const QString &reason = QString())
    {
        return withReason(tr("PNG image is not valid"), reason);
    }
    static AppError outOfMemory() { return AppError(tr("Out of memory")); }
    static AppError fileNotFound() { return AppError(tr("File not found")); }
    static AppError invalidFilename() { return AppError(tr("Invalid filename")); }
    static AppError fileAccessDenied() { return AppError(tr("File access denied")); }
    static AppError tooManyOpenFiles() { return AppError(tr("Too many open files")); }
    static AppError invalidNumericInput() { return AppError(tr("Invalid numeric input")); }
    // The marker line of the malformed number, counted from 1.
    static AppError invalidNumericInput(qint64 line)
    {
        return AppError(tr("Invalid numeric input on line %1").arg(line));
    }
    static AppError ioError(int code) { return AppError(tr("I/O error %1").arg(code)); }
    static AppError objectDiameterOutOfRange(int least, int most)
    {
        if (most < least)
            return AppError(tr("The picture is too small to find objects of %1 pixels or more in").arg(least));
        return AppError(tr("The object diameter must be from %1 to %2 pixels").arg(least).arg(most));
    }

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
    bool m_jpegError = false;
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

// The notice of a picture that opened although its file stops before the picture does (a JPEG
// cut short): what the data do not reach shows grey. The first for the hint panel, the second,
// naming the file, for a line on standard error.
inline QString fileEndsEarlyNotice()
{
    return QCoreApplication::translate("spotra::AppError", "The file ends early: the lower part of the picture is missing");
}
inline QString fileEndsEarlyNotice(const QString &path)
{
    return QCoreApplication::translate("spotra::AppError", "%1 ends early: the lower part of the picture is missing").arg(path);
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
