#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QString>

namespace spotra {

// The messages of the file formats' readers and writers: what is wrong with a picture's or a
// marker text's data, and the stream failures met while taking or giving their bytes.
struct CodecMessages {
    // The texts are in the user's language where the program has a translation.
    Q_DECLARE_TR_FUNCTIONS(spotra::CodecMessages)

public:
    // reason, here and below: what exactly is wrong with the file, where the reader knows it.
    static AppError bitmapNotValid(const QString &reason = QString())
    {
        return AppError(tr("Bitmap image is not valid")).because(reason);
    }
    // The reason of a bitmap file of no bytes at all.
    static QString fileIsEmpty() { return tr("the file is empty"); }
    static AppError streamRead(const QString &reason = QString())
    {
        return AppError(tr("Stream read error")).because(reason);
    }
    static AppError streamWrite() { return AppError(tr("Stream write error")); }
    // libjpeg's message number, and its own description of the failure where there is one. It is
    // a decoding error (AppError::isDecodingError()).
    static AppError jpegError(int code, const QString &reason = QString())
    {
        return AppError(tr("JPEG error #%1").arg(code)).because(reason).asDecodingError();
    }
    // The note of a file whose name says format ("PNG", "TIFF") but whose first bytes do not.
    static QString nameSaysOtherFormat(const QString &format)
    {
        return tr("the name says %1, but the file does not start as one").arg(format);
    }
    // libtiff's own description of the failure, where it gave one.
    static AppError tiffNotValid(const QString &reason = QString())
    {
        return AppError(tr("TIFF image is not valid")).because(reason);
    }
    // what: "5 samples per pixel", "12 bits per sample", "CMYK colour" ...
    static AppError tiffNotSupported(const QString &what)
    {
        return AppError(tr("TIFF with %1 is not supported").arg(what));
    }
    // libpng's own description of the failure, where it gave one.
    static AppError pngNotValid(const QString &reason = QString())
    {
        return AppError(tr("PNG image is not valid")).because(reason);
    }
    static AppError invalidNumericInput() { return AppError(tr("Invalid numeric input")); }
    // The marker line of the malformed number, counted from 1.
    static AppError invalidNumericInput(qint64 line)
    {
        return AppError(tr("Invalid numeric input on line %1").arg(line));
    }

    // The notice of a picture that opened although its file stops before the picture does (a
    // JPEG cut short): what the data do not reach shows grey. The first for the hint panel, the
    // second, naming the file, for a line on standard error.
    static QString fileEndsEarlyNotice()
    {
        return tr("The file ends early: the lower part of the picture is missing");
    }
    static QString fileEndsEarlyNotice(const QString &path)
    {
        return tr("%1 ends early: the lower part of the picture is missing").arg(path);
    }
};

} // namespace spotra
