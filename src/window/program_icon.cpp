/*
 * Draws the application icon in memory, one figure per marker class in that class's colour, on a
 * transparent ground.
 */
#include "window/program_icon.h"

#include "model/marker_class.h"
#include "model/marker_figure.h"

#include <QPixmap>

namespace spotra {

QImage programIconImage(int side)
{
    const int markerSide = side / 2;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRect all(0, 0, side, side);
    for (MarkerClass c : AllMarkerClasses) {
        const int i = classIndex(c);
        // Index 2 at side 32 falls in column 0, row 1, hence offsets 0 and 16.
        drawMarkerFigure(image, QPoint(0, 0), all, (i % 2) * markerSide, (i / 2) * markerSide, markerSide, classColor(c));
    }
    return image;
}

QIcon programIcon()
{
    return QIcon(QPixmap::fromImage(programIconImage(32)));
}

} // namespace spotra
