#include "workspace_files/annotated_save.h"

#include "core/app_error.h"
#include "model/composer.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "workspace_files/picture_formats.h"

namespace spotra {

void saveAnnotatedPicture(const Workspace &ws, const QString &path)
{
    // The picture as shown goes to the encoder band by band: no full-size copy of it is ever made.
    const BandComposer composeBand = [&ws](const QRect &area, QImage &band) { composeInto(ws, Zoom(), area, band); };
    namingFailuresAfter(path, [&] { pictureFormatOfName(path).write(path, ws.pictureSize(), composeBand); });
}

} // namespace spotra
