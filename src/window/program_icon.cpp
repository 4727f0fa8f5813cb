#include "window/program_icon.h"

#include "model/marker_class.h"
#include "model/marker_figure.h"

#include <QImage>
#include <QPixmap>

QIcon programIcon()
{
    constexpr int Side = 32;
    constexpr int MarkerSide = 16;
    QImage image(Side, Side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRect all(0, 0, Side, Side);
    for (MarkerClass c : AllMarkerClasses) {
        const int i = classIndex(c);
        drawMarkerFigure(image, QPoint(0, 0), all, (i % 2) * MarkerSide, (i / 2) * MarkerSide, MarkerSide, classColor(c));
    }
    return QIcon(QPixmap::fromImage(image));
}
