#include "workspace_files/picture_file.h"

#include "codecs/picture_signature.h"
#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/file_io.h"
#include "files/jpeg_file.h"
#include "files/png_file.h"
#include "files/tiff_file.h"
#include "model/workspace.h"
#include "workspace_files/file_name.h"

namespace spotra {

SamplePicture readPictureFile(const QString &path, ReadingNotes *notes)
{
    return namingFailuresAfter(path, [&]() -> SamplePicture {
        switch (signedFormat(readFileHead(path, SignatureLength))) {
        case SignedFormat::Tiff:
            return readTiffFile(path, notes);
        case SignedFormat::Png:
            return readPngFile(path, notes);
        case SignedFormat::None:
            break;
        }
        if (isBitmapName(path)) {
            QImage picture = readBmpFile(path, notes);
            if (picture.isNull()) // a zero-byte bitmap holds no picture
                throw AppError::bitmapNotValid(AppError::tr("the file is empty"));
            return {picture, 1};
        }
        try {
            return {readJpegFile(path, notes), 1};
        } catch (const AppError &e) {
            // A name that promises a format the file does not start with says much of why.
            const SavedFormat named = savedFormatOf(path);
            if (e.isJpegError() && (named == SavedFormat::Png || named == SavedFormat::Tiff))
                throw e.withNote(AppError::nameSaysOtherFormat(named == SavedFormat::Png ? QStringLiteral("PNG")
                                                                                        : QStringLiteral("TIFF")));
            throw;
        }
    });
}

SamplePicture readPictureWith(const PictureReader &read, const QString &path, ReadingNotes *notes)
{
    return read ? read(path, notes) : readPictureFile(path, notes);
}

bool hasPictureSignature(const QString &path)
{
    try {
        return signedFormat(readFileHead(path, SignatureLength)) != SignedFormat::None;
    } catch (const AppError &) {
        return false;
    }
}

OpenedPicture openPictureFile(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    OpenedPicture opened;
    SamplePicture picture = readPictureFile(path, &opened.notes);
    ws.openPicture(std::move(picture.samples), path);
    opened.pageCount = picture.pageCount;
    return opened;
}

} // namespace spotra
