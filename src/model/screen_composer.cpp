#include "model/screen_composer.h"

#include "model/grid.h"
#include "model/marker_figure.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <cstring>
#include <vector>

namespace spotra {

QImage composeScreen(const Workspace &ws, const Zoom &zoom, const QRect &screenArea, const ComposeOptions &options)
{
    if (zoom.isActualSize())
        return composePicture(ws, screenArea, QImage::Format_RGB32, options);

    QImage out(screenArea.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const ImageLayers &layers = ws.layers;
    const QSize picture = layers.size();

    // The picture column under each screen column of the area, -1 beyond the picture.
    std::vector<int> columns(size_t(std::max(0, screenArea.width())));
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::int64_t x = zoom.toPicture(std::int64_t(screenArea.left()) + std::int64_t(i));
        columns[i] = x >= 0 && x < picture.width() ? int(x) : -1;
    }
    // The grid's dots follow from the spacing as composePicture draws them (grid.h): every pixel
    // of a row on a line, and on the other rows the pixels of the columns on a line. Which screen
    // columns show a column on a line is worked out once; a hidden grid costs nothing.
    const std::int32_t spacing = ws.gridSpacing;
    const bool grid = layers.gridShown && spacing > 0;
    std::vector<char> onGridColumn;
    if (grid) {
        onGridColumn.resize(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            onGridColumn[i] = columns[i] >= 0 && columns[i] % spacing == 0;
    }
    const auto gridDot = [](std::int64_t parity) { return parity & 1 ? GridWhite : GridBlack; };
    const bool statics = !layers.staticLayer.isNull();

    std::int64_t lastRow = -1;
    for (int row = 0; row < screenArea.height(); ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(row));
        const std::int64_t y = zoom.toPicture(std::int64_t(screenArea.top()) + row);
        if (y < 0 || y >= picture.height()) {
            std::fill(line, line + columns.size(), options.outside);
            lastRow = -1;
            continue;
        }
        // Zoomed in, neighbouring screen rows show the same picture row.
        if (y == lastRow) {
            std::memcpy(line, out.constScanLine(row - 1), columns.size() * sizeof(QRgb));
            continue;
        }
        lastRow = y;
        const uchar *base = layers.base.constScanLine(int(y));
        const bool gridRow = grid && y % spacing == 0;
        const uchar columnDot = gridDot(y);
        const QRgb *s = statics && y < layers.staticLayer.height()
                            ? reinterpret_cast<const QRgb *>(layers.staticLayer.constScanLine(int(y)))
                            : nullptr;
        const int staticWidth = layers.staticLayer.width();
        for (size_t i = 0; i < columns.size(); ++i) {
            const int x = columns[i];
            if (x < 0) {
                line[i] = options.outside;
                continue;
            }
            const uchar *p = base + 3 * x;
            QRgb colour = qRgb(p[0], p[1], p[2]);
            if (grid) {
                if (onGridColumn[i])
                    colour = qRgb(columnDot, columnDot, columnDot);
                else if (gridRow) {
                    const uchar g = gridDot(x);
                    colour = qRgb(g, g, g);
                }
            }
            if (s && x < staticWidth && (s[x] & 0xFFFFFF) != 0xFFFFFF)
                colour = s[x] | 0xFF000000u;
            line[i] = colour;
        }
    }

    const MarkerStore &store = ws.store;
    const std::int32_t size = store.markerSize();
    QRect clip = screenArea;
    if (options.cutMarkersAtPicture)
        clip = clip.intersected(QRect(QPoint(0, 0), zoom.toScreen(picture)));
    if (size < 2 || clip.isEmpty())
        return out;
    // Only markers whose picture square meets the picture pixels shown near the area can reach
    // it (a figure grown to the least side reaches a few screen pixels beyond its square).
    const int grow = 2 * Zoom::MinMarkerSide;
    const QRect near = zoom.toPicture(clip.adjusted(-grow, -grow, grow, grow));
    const std::int64_t minLeft = std::int64_t(near.left()) - size, minTop = std::int64_t(near.top()) - size;
    const auto leftRange = std::uint64_t(std::int64_t(near.right()) + 1 - minLeft);
    const auto topRange = std::uint64_t(std::int64_t(near.bottom()) + 1 - minTop);
    for (const Marker &m : store.markers()) {
        if (std::uint64_t(m.left - minLeft) > leftRange || std::uint64_t(m.top - minTop) > topRange)
            continue;
        const QRect square = zoom.markerSquare(m.left, m.top, size);
        if (!square.intersects(clip))
            continue;
        drawMarkerFigure(out, screenArea.topLeft(), clip, square.left(), square.top(), square.width(), classColor(m.cls));
    }
    return out;
}

int markerAtScreen(const MarkerStore &store, const Zoom &zoom, QPoint screen)
{
    if (zoom.isActualSize())
        return store.markerAt(screen);
    const std::int32_t size = store.markerSize();
    if (size <= 0)
        return 0;
    // Only a marker whose picture square comes near the picture pixels around the point can
    // hold it on screen; the rest are passed over with two range checks.
    const int grow = Zoom::MinMarkerSide + 1;
    const QRect near = zoom.toPicture(QRect(screen, screen).adjusted(-grow, -grow, grow, grow));
    const std::int64_t minLeft = std::int64_t(near.left()) - size, minTop = std::int64_t(near.top()) - size;
    const auto leftRange = std::uint64_t(std::int64_t(near.right()) + 1 - minLeft);
    const auto topRange = std::uint64_t(std::int64_t(near.bottom()) + 1 - minTop);
    const std::vector<Marker> &markers = store.markers();
    for (size_t i = markers.size(); i > 0; --i) {
        const Marker &m = markers[i - 1];
        if (std::uint64_t(m.left - minLeft) > leftRange || std::uint64_t(m.top - minTop) > topRange)
            continue;
        if (zoom.markerSquare(m.left, m.top, size).contains(screen))
            return int(i);
    }
    return 0;
}

} // namespace spotra
