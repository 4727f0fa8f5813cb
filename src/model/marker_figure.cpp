#include "model/marker_figure.h"

#include <QImage>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace spotra {

namespace figure_detail {

namespace {

using i128 = __int128;

// Largest k >= 0 with k * k <= n, for n >= 0.
std::int64_t isqrt(i128 n)
{
    std::int64_t k = std::int64_t(std::sqrt(double(n)));
    while (k > 0 && i128(k) * k > n)
        --k;
    while (i128(k + 1) * (k + 1) <= n)
        ++k;
    return k;
}

std::int64_t floorDiv2(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
std::int64_t ceilDiv2(std::int64_t v) { return -floorDiv2(-v); }

// Columns x whose pixel centre lies inside the circle of doubled diameter d around the doubled
// centre c, on a row whose doubled offset from the centre is dy: (2x + 1 - c)^2 + dy^2 <= d^2.
bool columnsWithin(std::int64_t c, std::int64_t d, std::int64_t dy, std::int64_t &x0, std::int64_t &x1)
{
    const i128 room = i128(d) * d - i128(dy) * dy;
    if (d <= 0 || room < 0)
        return false;
    const std::int64_t k = isqrt(room);
    x0 = ceilDiv2(c - k - 1);
    x1 = floorDiv2(c + k - 1);
    return x0 <= x1;
}

} // namespace

// All arithmetic is on doubled coordinates, so pixel centres (2x + 1) and the ellipse's centre
// and radius are whole numbers and the figure is exact and symmetric for every size.
RowSpans rowSpans(std::int64_t left, std::int64_t top, std::int64_t size, std::int64_t y, FigureStyle style)
{
    RowSpans r;
    const std::int64_t diameter = size - 1;           // the figure covers size - 1 pixels
    const std::int64_t cx = 2 * left + 2 + diameter;   // doubled centre
    const std::int64_t cy = 2 * top + 2 + diameter;
    const std::int64_t dy = 2 * y + 1 - cy;
    r.any = columnsWithin(cx, diameter, dy, r.outer0, r.outer1);
    // The fill's circle lies an outline's width (2 or 1 pixels, 4 or 2 doubled) inside.
    const std::int64_t outline = style == FigureStyle::Small ? 2 : 4;
    if (r.any)
        r.hasInner = columnsWithin(cx, diameter - outline, dy, r.inner0, r.inner1);
    return r;
}

const RowSpans *shapeOfSize(std::int64_t size, FigureStyle style)
{
    // Markers share one size, so one cached shape serves a whole repaint or save.
    constexpr std::int64_t LargestKept = 4096;
    if (size < 2 || size > LargestKept)
        return nullptr;
    const size_t which = style == FigureStyle::Small ? 1 : 0;
    thread_local std::int64_t keptSize[2] = {0, 0};
    thread_local std::vector<RowSpans> kept[2];
    if (keptSize[which] != size) {
        kept[which].resize(size_t(size - 1));
        for (std::int64_t row = 1; row < size; ++row)
            kept[which][size_t(row - 1)] = rowSpans(0, 0, size, row, style);
        keptSize[which] = size;
    }
    return kept[which].data();
}

} // namespace figure_detail

void drawMarkerFigure(QImage &target, QPoint origin, const QRect &clipRect, std::int32_t left, std::int32_t top,
                      std::int32_t size, QRgb fill, FigureStyle style)
{
    // The target's rectangle from its corners: origin + width overflows at the right end of the
    // coordinate range even where origin + width - 1, the last column, does not.
    auto last = [](int first, int count) {
        return int(std::clamp<std::int64_t>(std::int64_t(first) + count - 1, INT_MIN, INT_MAX));
    };
    const QRect bounds(origin, QPoint(last(origin.x(), target.width()), last(origin.y(), target.height())));
    const QRect clip = clipRect.intersected(bounds);
    const QRgb fillRgb = qRgb(qRed(fill), qGreen(fill), qBlue(fill));
    const QRgb black = qRgb(0, 0, 0);
    const bool rgb888 = target.format() == QImage::Format_RGB888;
    const bool bgr888 = target.format() == QImage::Format_BGR888;
    Q_ASSERT(rgb888 || bgr888 || target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32);
    if (clip.isEmpty())
        return;
    // Rows by address: scanLine() checks for sharing on every call, once per span.
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    forEachFigureSpan(left, top, size, clip, [&](int y, int x0, int x1, FigurePart part) {
        const QRgb c = part == FigurePart::Fill ? fillRgb : black;
        uchar *line = bits + qsizetype(y - origin.y()) * bytesPerLine;
        if (rgb888 || bgr888) {
            const uchar r = uchar(bgr888 ? qBlue(c) : qRed(c)), g = uchar(qGreen(c)), b = uchar(bgr888 ? qRed(c) : qBlue(c));
            for (uchar *p = line + 3 * (x0 - origin.x()), *end = line + 3 * (x1 - origin.x() + 1); p < end; p += 3) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
        } else {
            auto *px = reinterpret_cast<QRgb *>(line);
            std::fill(px + (x0 - origin.x()), px + (x1 - origin.x() + 1), c);
        }
    }, style);
}

} // namespace spotra
