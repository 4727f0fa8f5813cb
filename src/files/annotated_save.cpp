#include "files/annotated_save.h"

#include "files/bmp_writer.h"
#include "files/file_io.h"
#include "files/jpeg_codec.h"
#include "workspace/app_error.h"
#include "workspace/composer.h"
#include "workspace/file_name.h"
#include "workspace/workspace.h"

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
