/*
 * Works out the grid in two ways and compares them: referenceGrid decides each pixel from the rule
 * alone, while drawGrid and eraseGrid visit the dots that forEachGridDot yields for a row.
 * firstGridDifference sets two such layers side by side, and shownGridProblem holds a composed
 * picture to the reference. The layers are Format_Grayscale8, one byte a pixel, so x indexes a
 * scan line directly.
 */
#include "support/grid_reference.h"

#include "model/composer.h"
#include "model/grid.h"
#include "model/workspace.h"
#include "model/zoom.h"

namespace spotra {

QImage referenceGrid(int width, int height, int spacing)
{
    QImage layer(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uchar v = GridBackground;
            // The column test wins where lines cross: with spacing 5, pixel (5, 10) is black for
            // its even row, though the row rule would make it white for its odd column. The
            // spacing divides here, so it must not be 0.
            if (x % spacing == 0)
                v = y % 2 == 0 ? GridBlack : GridWhite;
            else if (y % spacing == 0)
                v = x % 2 == 0 ? GridBlack : GridWhite;
            layer.scanLine(y)[x] = v;
        }
    }
    return layer;
}

QImage makeGridLayer(int width, int height)
{
    QImage layer(width, height, QImage::Format_Grayscale8);
    // A width or height of 0 gives a null image with nothing to fill; otherwise the new pixels are
    // uninitialised until this fill.
    if (!layer.isNull())
        layer.fill(GridBackground);
    return layer;
}

namespace {

void paintDots(QImage &layer, std::int32_t s, bool erase)
{
    for (int y = 0; y < layer.height(); ++y) {
        uchar *row = layer.scanLine(y);
        forEachGridDot(y, 0, layer.width() - 1, s, [&](int x, uchar grey) { row[x] = erase ? GridBackground : grey; });
    }
}

} // namespace

void drawGrid(QImage &gridLayer, std::int32_t s)
{
    paintDots(gridLayer, s, false);
}

void eraseGrid(QImage &gridLayer, std::int32_t s)
{
    paintDots(gridLayer, s, true);
}

QString firstGridDifference(const QImage &actual, const QImage &expected)
{
    // The loop below reads both images at the same coordinates, one byte a pixel, so a mismatch
    // must end the comparison here.
    if (actual.size() != expected.size() || actual.format() != expected.format())
        return QStringLiteral("size or format differs");
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.constScanLine(y)[x] != expected.constScanLine(y)[x])
                return QStringLiteral("(%1, %2): %3, expected %4")
                    .arg(x).arg(y).arg(actual.constScanLine(y)[x]).arg(expected.constScanLine(y)[x]);
    return {};
}

QString shownGridProblem(const Workspace &ws, int spacing)
{
    Workspace bare; // the same picture and spacing, no markers, no static layer
    bare.reset(ws.gridSpacing());
    bare.openPicture(ws.layers().base, QString());
    bare.setGridShown(true);
    const QSize size = ws.pictureSize();
    // The reference takes the spacing the test asks for, while the bare workspace took the one ws
    // holds, so a workspace with the wrong spacing shows up as a difference.
    const QImage grid = referenceGrid(size.width(), size.height(), spacing);
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        const QImage composed = compose(bare, Zoom(), QRect(QPoint(0, 0), size), format);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const uchar g = grid.constScanLine(y)[x];
                // Background in the layer means no dot, so the base pixel must come through;
                // elsewhere the dot replaces it with opaque grey.
                const QRgb expected = g == GridBackground ? ws.layers().base.pixel(x, y) : qRgb(g, g, g);
                if (composed.pixel(x, y) != expected)
                    return QStringLiteral("(%1, %2) in format %3: %4, expected %5")
                        .arg(x).arg(y).arg(int(format)).arg(composed.pixel(x, y), 0, 16).arg(expected, 0, 16);
            }
    }
    return {};
}

} // namespace spotra
