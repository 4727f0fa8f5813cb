#include "support/grid_reference.h"

#include "model/grid.h"

QImage referenceGrid(int width, int height, int spacing)
{
    QImage layer(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar v = GridBackground;
            if (x % spacing == 0)
                v = y % 2 == 0 ? GridBlack : GridWhite;
            else if (y % spacing == 0)
                v = x % 2 == 0 ? GridBlack : GridWhite;
            layer.scanLine(y)[x] = v;
        }
    }
    return layer;
}

QString firstGridDifference(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return QStringLiteral("size or format differs");
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.constScanLine(y)[x] != expected.constScanLine(y)[x])
                return QStringLiteral("(%1, %2): %3, expected %4")
                    .arg(x).arg(y).arg(actual.constScanLine(y)[x]).arg(expected.constScanLine(y)[x]);
    return {};
}
