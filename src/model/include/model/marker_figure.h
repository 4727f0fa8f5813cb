#pragma once

#include <QRect>
#include <QtGui/qrgb.h>
#include <cstdint>

class QImage;

namespace spotra {

// The marker figure: a filled ellipse inscribed in columns left+1 .. left+size-1 and rows
// top+1 .. top+size-1 of the marker's square, with a 2-pixel black outline along its edge and
// the class colour inside. Every pixel it touches is either black or the fill colour; there is
// no blending. Screen, mask and saved picture all draw it through this one rule.

enum class FigurePart { Outline, Fill };

// The described figure has its 2-pixel outline; a figure drawn on screen smaller than
// SmallFigureBelow pixels, where that outline would leave little or no fill, has a 1-pixel rim
// instead, so that its class colour shows. Only the zoomed-out screen uses the small figure: at
// actual size and in every file the figure is the described one.
enum class FigureStyle { Described, Small };
constexpr int SmallFigureBelow = 12;

// Calls span(y, x0, x1, part) for every horizontal run of the figure that lies inside clip,
// x0..x1 inclusive, top row first. Work is proportional to the clipped rows, whatever the size.
template <typename SpanFn>
void forEachFigureSpan(std::int32_t left, std::int32_t top, std::int32_t size, const QRect &clip, SpanFn &&span,
                       FigureStyle style = FigureStyle::Described);

// Draws the figure into a 24-bit RGB (or BGR) or 32-bit RGB image whose pixel (0, 0) lies at image
// coordinate origin, cut at clip (image coordinates) and at the image's edges.
void drawMarkerFigure(QImage &target, QPoint origin, const QRect &clip, std::int32_t left, std::int32_t top,
                      std::int32_t size, QRgb fill, FigureStyle style = FigureStyle::Described);

namespace figure_detail {
struct RowSpans {
    bool any = false;            // the row touches the figure
    std::int64_t outer0 = 0, outer1 = 0; // figure columns
    bool hasInner = false;
    std::int64_t inner0 = 0, inner1 = 0; // fill columns, inside the outline
};
RowSpans rowSpans(std::int64_t left, std::int64_t top, std::int64_t size, std::int64_t y,
                  FigureStyle style = FigureStyle::Described);
// The figure's rows for a marker at (0, 0), rows 1 .. size-1, worked out once per size and style;
// null for sizes too large to keep. A marker elsewhere has the same rows shifted by its left and top.
const RowSpans *shapeOfSize(std::int64_t size, FigureStyle style = FigureStyle::Described);
} // namespace figure_detail

template <typename SpanFn>
void forEachFigureSpan(std::int32_t left, std::int32_t top, std::int32_t size, const QRect &clip, SpanFn &&span,
                       FigureStyle style)
{
    if (size < 2 || clip.isEmpty())
        return;
    const std::int64_t firstRow = std::max<std::int64_t>(std::int64_t(top) + 1, clip.top());
    const std::int64_t lastRow = std::min<std::int64_t>(std::int64_t(top) + size - 1, clip.bottom());
    const std::int64_t cl = clip.left(), cr = clip.right();
    auto put = [&](std::int64_t y, std::int64_t a, std::int64_t b, FigurePart part) {
        a = std::max(a, cl);
        b = std::min(b, cr);
        if (a <= b)
            span(int(y), int(a), int(b), part);
    };
    const figure_detail::RowSpans *shape = figure_detail::shapeOfSize(size, style);
    for (std::int64_t y = firstRow; y <= lastRow; ++y) {
        figure_detail::RowSpans r;
        if (shape) {
            r = shape[y - top - 1];
            r.outer0 += left, r.outer1 += left, r.inner0 += left, r.inner1 += left;
        } else {
            r = figure_detail::rowSpans(left, top, size, y, style);
        }
        if (!r.any)
            continue;
        if (!r.hasInner) {
            put(y, r.outer0, r.outer1, FigurePart::Outline);
        } else {
            put(y, r.outer0, r.inner0 - 1, FigurePart::Outline);
            put(y, r.inner0, r.inner1, FigurePart::Fill);
            put(y, r.inner1 + 1, r.outer1, FigurePart::Outline);
        }
    }
}

} // namespace spotra
