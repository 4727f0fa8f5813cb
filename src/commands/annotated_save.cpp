#include "commands/annotated_save.h"

#include "codecs/bmp_writer.h"
#include "codecs/jpeg_codec.h"
#include "commands/file_name.h"
#include "core/app_error.h"
#include "files/bitmap_file.h"
#include "files/file_io.h"
#include "model/composer.h"
#include "model/workspace.h"

void saveAnnotatedPicture(const Workspace &ws, const QString &path)
{
    // The composite lives only inside this function, so it is released on every path.
    const QRect whole(QPoint(0, 0), ws.pictureSize());
    const QImage composite = composePicture(ws, whole, QImage::Format_RGB888);
    if (composite.isNull() && !whole.isEmpty())
        throw AppError::outOfMemory();
    if (isBitmapName(path))
        writeBmpFile(path, composite);
    else
        writeFileAtomically(path, encodeJpeg(composite));
}
