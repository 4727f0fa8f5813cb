#include "model/composer.h"

#include "core/pixel_rows.h"
#include "model/grid.h"
#include "model/marker_figure.h"
#include "model/workspace.h"

#include <QColor>

#include <cstring>

namespace spotra {

namespace {

inline void putPixel(uchar *line, int x, QImage::Format format, uchar r, uchar g, uchar b)
{
    if (format == QImage::Format_RGB888) {
        uchar *p = line + 3 * x;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    } else if (format == QImage::Format_BGR888) {
        uchar *p = line + 3 * x;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    } else {
        reinterpret_cast<QRgb *>(line)[x] = qRgb(r, g, b);
    }
}

} // namespace

QImage composePicture(const Workspace &ws, const QRect &area, QImage::Format format, const ComposeOptions &options)
{
    Q_ASSERT(format == QImage::Format_RGB32 || format == QImage::Format_RGB888 || format == QImage::Format_BGR888);
    QImage out(area.size(), format);
    if (!out.isNull())
        composeInto(ws, area, out, options);
    return out;
}

void composeInto(const Workspace &ws, const QRect &area, QImage &out, const ComposeOptions &options)
{
    const QImage::Format format = out.format();
    Q_ASSERT(format == QImage::Format_RGB32 || format == QImage::Format_RGB888 || format == QImage::Format_BGR888);
    Q_ASSERT(out.width() == area.width() && out.height() >= area.height());
    const ImageLayers &layers = ws.layers;
    const QRect picture = area.intersected(QRect(QPoint(0, 0), layers.size()));
    if (picture != area) {
        if (format == QImage::Format_BGR888)
            out.fill(QColor::fromRgb(options.outside)); // fill(uint) would take the value as it is
        else
            out.fill(options.outside);
    }
    const int dx = area.left(), dy = area.top();

    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        uchar *line = out.scanLine(y - dy);
        const uchar *src = layers.base.constScanLine(y) + 3 * picture.left();
        if (format == QImage::Format_RGB888) {
            std::memcpy(line + 3 * (picture.left() - dx), src, size_t(picture.width()) * 3);
        } else if (format == QImage::Format_BGR888) {
            swapRedBlue(src, line + 3 * (picture.left() - dx), picture.width());
        } else {
            QRgb *px = reinterpret_cast<QRgb *>(line) + (picture.left() - dx);
            for (int i = 0; i < picture.width(); ++i, src += 3)
                px[i] = qRgb(src[0], src[1], src[2]);
        }
        if (layers.gridShown)
            forEachGridDot(y, picture.left(), picture.right(), ws.gridSpacing,
                           [&](int x, uchar g) { putPixel(line, x - dx, format, g, g, g); });
        if (!layers.staticLayer.isNull() && y < layers.staticLayer.height()) {
            const QRgb *s = reinterpret_cast<const QRgb *>(layers.staticLayer.constScanLine(y));
            const int end = std::min(picture.right(), layers.staticLayer.width() - 1);
            for (int x = picture.left(); x <= end; ++x)
                if ((s[x] & 0xFFFFFF) != 0xFFFFFF)
                    putPixel(line, x - dx, format, uchar(qRed(s[x])), uchar(qGreen(s[x])), uchar(qBlue(s[x])));
        }
    }

    const MarkerStore &store = ws.store;
    const std::int32_t size = store.markerSize();
    const QRect markerClip = options.cutMarkersAtPicture ? picture : area;
    if (size >= 2 && !markerClip.isEmpty()) {
        // Every repaint, however small, passes over all markers, so the test is two range checks
        // on the corner without a branch (markers lie at random, a branch would mispredict): a
        // square meets the clip when its corner lies within size - 1 left of or above it.
        const std::int64_t minLeft = std::int64_t(markerClip.left()) - size + 1;
        const std::int64_t minTop = std::int64_t(markerClip.top()) - size + 1;
        const auto leftRange = std::uint64_t(markerClip.right() - minLeft);
        const auto topRange = std::uint64_t(markerClip.bottom() - minTop);
        for (const Marker &m : store.markers()) {
            const bool inX = std::uint64_t(m.left - minLeft) <= leftRange;
            const bool inY = std::uint64_t(m.top - minTop) <= topRange;
            if (!(inX & inY))
                continue;
            drawMarkerFigure(out, area.topLeft(), markerClip, m.left, m.top, size, classColor(m.cls));
        }
    }
}

} // namespace spotra
