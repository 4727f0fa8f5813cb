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

SamplePicture readPictureFile(const QString &path)
{
    return namingFailuresAfter(path, [&]() -> SamplePicture {
        switch (signedFormat(readFileHead(path, SignatureLength))) {
        case SignedFormat::Tiff:
            return readTiffFile(path);
        case SignedFormat::Png:
            return readPngFile(path);
        case SignedFormat::None:
            break;
        }
        QImage picture = isBitmapName(path) ? readBmpFile(path) : readJpegFile(path);
        if (picture.isNull()) // a zero-byte bitmap holds no picture
            throw AppError::bitmapNotValid(AppError::tr("the file is empty"));
        return {picture, 1};
    });
}

bool hasPictureSignature(const QString &path)
{
    try {
        return signedFormat(readFileHead(path, SignatureLength)) != SignedFormat::None;
    } catch (const AppError &) {
        return false;
    }
}

int openPictureFile(Workspace &ws, const QString &path)
{
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    SamplePicture picture = readPictureFile(path);
    ws.openPicture(std::move(picture.samples), path);
    return picture.pageCount;
}

} // namespace spotra
