#include "workspace_files/annotated_save.h"

#include "codecs/jpeg_codec.h"
#include "workspace_files/file_name.h"
#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/file_io.h"
#include "model/composer.h"
#include "model/workspace.h"

#include <algorithm>
#include <vector>

namespace spotra {

namespace {

// The picture as shown goes to the encoder band by band through one small buffer: no full-size
// copy of it is ever made, and the bytes are those of the whole composite encoded at once.
void saveJpeg(const Workspace &ws, const QString &path)
{
    const QSize size = ws.pictureSize();
    JpegEncoder encoder(size.width(), size.height()); // refuses what JPEG cannot hold before the file is touched
    const int bandRows = std::min(JpegEncoder::rowsPerBand(size.width()), std::max(size.height(), 1));
    QImage band(size.width(), bandRows, QImage::Format_RGB888);
    if (band.isNull())
        throw AppError::outOfMemory();
    std::vector<const uchar *> rows(static_cast<size_t>(bandRows));
    for (int i = 0; i < bandRows; ++i)
        rows[size_t(i)] = band.constScanLine(i);

    writeFileAtomically(path, [&](ByteSink &file) {
        for (int top = 0; top < size.height(); top += bandRows) {
            const int count = std::min(bandRows, size.height() - top);
            composeInto(ws, QRect(0, top, size.width(), count), band);
            encoder.writeRows(rows.data(), count, file);
        }
        encoder.finish(file);
    });
}

} // namespace

void saveAnnotatedPicture(const Workspace &ws, const QString &path)
{
    if (isBitmapName(path))
        writeBmpFile(path, ws.pictureSize(), [&](const QRect &area, QImage &band) { composeInto(ws, area, band); });
    else
        saveJpeg(ws, path);
}

} // namespace spotra
