#include "workspace_files/picture_file.h"

#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "files/file_io.h"
#include "model/workspace.h"
#include "workspace_files/picture_formats.h"

namespace spotra {

SamplePicture readPictureFile(const QString &path, ReadingNotes *notes)
{
    return namingFailuresAfter(path, [&]() -> SamplePicture {
        if (const PictureFormat *signedFormat = formatSignedBy(readFileHead(path, SignatureLength)))
            return signedFormat->read(path, notes);
        // A name that promises a format with a signature the file does not start with is read as
        // the fallback format, whose reader then says much of why it fails.
        const PictureFormat &named = pictureFormatOfName(path);
        const PictureFormat &format = named.hasSignature ? fallbackPictureFormat() : named;
        try {
            return format.read(path, notes);
        } catch (const AppError &e) {
            if (&format != &named && e.isDecodingError())
                throw e.withNote(CodecMessages::nameSaysOtherFormat(QString::fromLatin1(named.name)));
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
    return formatSignedBy(readFileHead(path, SignatureLength)) != nullptr;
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
