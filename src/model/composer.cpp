/*
 * Paints one rectangle of the zoomed picture into an image, row by row, with the markers on top.
 * composeInto picks the pixel writer for the target's format, composeRows finds the picture row
 * for each target row, and composeRow lays down picture or white, then grid dots, then the static
 * layer, so that later layers cover earlier ones. One ColumnMap serves all rows of a call. Markers
 * are drawn only after the last row, which is what lets a repeated row be copied from the one
 * above it.
 */
#include "model/composer.h"

#include "core/pixel_rows.h"
#include "model/grid.h"
#include "model/marker_figure.h"
#include "model/workspace.h"
#include "model/zoom.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace spotra {

namespace {

constexpr QRgb White = 0xFFFFFFFF;

// Writes pixels in one of the three formats a composition is made in; the format is fixed at
// compile time, so the loops over every pixel carry no test of it.
template <QImage::Format m_format>
class PixelWriter {
public:
    void put(uchar *line, int i, QRgb c) const
    {
        // RGB32 expects FF in its top byte, so the alpha of c is overridden.
        if (m_format == QImage::Format_RGB32) {
            reinterpret_cast<QRgb *>(line)[i] = c | 0xFF000000u;
            return;
        }
        uchar *p = line + 3 * i;
        const bool blueFirst = m_format == QImage::Format_BGR888;
        p[0] = uchar(blueFirst ? qBlue(c) : qRed(c));
        p[1] = uchar(qGreen(c));
        p[2] = uchar(blueFirst ? qRed(c) : qBlue(c));
    }
    void fill(uchar *line, int from, int to, QRgb c) const
    {
        // Besides saving work, this keeps a negative to - from from becoming a huge size_t in the
        // memset.
        if (from >= to)
            return;
        if (m_format == QImage::Format_RGB32) {
            std::fill(reinterpret_cast<QRgb *>(line) + from, reinterpret_cast<QRgb *>(line) + to, c | 0xFF000000u);
        } else if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) {
            std::memset(line + 3 * from, qRed(c), size_t(to - from) * 3); // white, say, the mask's background
        } else {
            for (int i = from; i < to; ++i)
                put(line, i, c);
        }
    }
    // Pixels begin..end-1 from a row of 24-bit RGB pixels.
    void copyRgb(uchar *line, int begin, int end, const uchar *src) const
    {
        // src already points at the pixel for begin, while line is the start of the whole target
        // row.
        const int n = end - begin;
        if (m_format == QImage::Format_RGB888) {
            std::memcpy(line + 3 * begin, src, size_t(n) * 3);
        } else if (m_format == QImage::Format_BGR888) {
            swapRedBlue(src, line + 3 * begin, n);
        } else {
            QRgb *px = reinterpret_cast<QRgb *>(line) + begin;
            for (int i = 0; i < n; ++i, src += 3)
                px[i] = qRgb(src[0], src[1], src[2]);
        }
    }
    static constexpr int BytesPerPixel = m_format == QImage::Format_RGB32 ? 4 : 3;
    static constexpr QImage::Format format() { return m_format; }
};

// The picture columns that the target columns of a composition show.
class ColumnMap {
public:
    ColumnMap(const Zoom &zoom, const QRect &area, int pictureWidth, std::int32_t gridSpacing)
        : m_direct(zoom.isActualSize()), m_offset(area.left())
    {
        const int width = std::max(0, area.width());
        if (m_direct) {
            // Target column i shows picture column area.left() + i.
            m_begin = int(std::clamp<std::int64_t>(-std::int64_t(area.left()), 0, width));
            // With left -20, width 100 and a picture 50 wide, begin is 20 and end is 70. With left
            // 60 the picture ends before the area, and the lower bound m_begin makes the range
            // empty instead of inverted. The sums are done in 64 bits because left may be near the
            // limits of int.
            m_end = int(std::clamp<std::int64_t>(std::int64_t(pictureWidth) - area.left(), m_begin, width));
            return;
        }
        // Away from actual size the range is the full width, and columns beyond the picture are
        // marked -1 in the table. Callers must therefore test at(i) even between begin() and
        // end().
        m_begin = 0;
        m_end = width;
        m_table.resize(size_t(width));
        for (int i = 0; i < width; ++i) {
            const std::int64_t x = zoom.toPicture(std::int64_t(area.left()) + i);
            // The range is tested on the 64-bit value, before it is narrowed to int.
            m_table[size_t(i)] = x >= 0 && x < pictureWidth ? int(x) : -1;
            if (gridSpacing > 0 && m_table[size_t(i)] >= 0 && onGridLine(m_table[size_t(i)], gridSpacing))
                m_onGridLine.push_back(i);
        }
    }

    bool direct() const { return m_direct; }
    // The target columns that can show the picture lie in begin() .. end() - 1.
    int begin() const { return m_begin; }
    int end() const { return m_end; }
    // The picture column target column i shows, -1 for none.
    int at(int i) const { return m_direct ? m_offset + i : m_table[size_t(i)]; }
    // Calls fn with each target column that shows a grid line. Away from actual size s is not
    // looked at, since the list was made with the spacing given to the constructor; both must be
    // the same value, and here both come from ws.gridSpacing().
    template <typename Fn>
    void forEachOnGridLine(std::int32_t s, Fn &&fn) const
    {
        if (!m_direct) {
            for (int i : m_onGridLine)
                fn(i);
            return;
        }
        const std::int64_t first = std::int64_t(m_offset) + m_begin, last = std::int64_t(m_offset) + m_end - 1;
        // Rounds first up to a multiple of s, which must be above 0: for first 7 and s 5, (7 + 4)
        // / 5 * 5 gives 10.
        for (std::int64_t x = (first + s - 1) / s * s; x <= last; x += s)
            fn(int(x - m_offset));
    }

private:
    bool m_direct;
    int m_offset;
    int m_begin = 0, m_end = 0;
    // This table and the list below stay empty at actual size, where the columns are computed
    // instead.
    std::vector<int> m_table;
    std::vector<int> m_onGridLine;
};

// One row of the composition: picture row y into target row line.
template <typename PixelWriter>
void composeRow(const Workspace &ws, const ColumnMap &columns, const PixelWriter &writer,
                const ComposeOptions &options, int y, uchar *line, int width)
{
    const ImageLayers &layers = ws.layers();
    const int begin = columns.begin(), end = columns.end();
    writer.fill(line, 0, begin, options.outside);
    writer.fill(line, end, width, options.outside);
    const QImage &staticLayer = layers.staticLayer;
    // A static layer that is null or ends above row y adds nothing to this row.
    const QRgb *statics = !staticLayer.isNull() && y < staticLayer.height()
                              ? reinterpret_cast<const QRgb *>(staticLayer.constScanLine(y))
                              : nullptr;

    if (!options.picture && statics && columns.direct() && PixelWriter::format() == QImage::Format_BGR888) {
        // The mask in a bitmap file: the static layer over white is the static layer itself.
        xrgbToBgr(reinterpret_cast<const uchar *>(statics + columns.at(begin)), line + 3 * begin, end - begin);
        // Nothing is lost by returning early: the grid is drawn only with the picture, and markers
        // come later in composeInto.
        return;
    }
    if (options.picture && !layers.preview.empty()) {
        // Levels being chosen: the pixels drawn are shown from the samples here and now.
        thread_local std::vector<int> xs;
        // Both buffers keep their capacity from row to row, and each thread has its own pair.
        thread_local std::vector<uchar> shown;
        xs.clear();
        for (int i = begin; i < end; ++i)
            xs.push_back(columns.at(i));
        shown.resize(xs.size() * 3);
        int from = 0;
        // showSampleColumns is given only columns inside the picture, so the row is cut into runs.
        // For xs of -1, -1, 0, 0, 1 the first two pixels get the outside colour one by one, and a
        // single call covers the other three.
        while (from < int(xs.size())) {
            if (xs[size_t(from)] < 0) {
                writer.put(line, begin + from, options.outside);
                ++from;
                continue;
            }
            int to = from;
            while (to < int(xs.size()) && xs[size_t(to)] >= 0)
                ++to;
            showSampleColumns(layers.previewSource(), layers.preview, y, xs.data() + from, to - from, shown.data());
            writer.copyRgb(line, begin + from, begin + to, shown.data());
            from = to;
        }
    } else if (columns.direct()) {
        // At actual size every column from begin to end lies in the picture, so one copy or fill
        // does without a test per pixel.
        if (options.picture)
            writer.copyRgb(line, begin, end, layers.base.constScanLine(y) + 3 * std::ptrdiff_t(columns.at(begin)));
        else
            writer.fill(line, begin, end, White);
    } else {
        const uchar *base = layers.base.constScanLine(y);
        for (int i = begin; i < end; ++i) {
            const int x = columns.at(i);
            if (x < 0)
                writer.put(line, i, options.outside);
            else if (!options.picture)
                writer.put(line, i, White);
            else
                writer.put(line, i, qRgb(base[3 * x], base[3 * x + 1], base[3 * x + 2]));
        }
    }

    const std::int32_t spacing = ws.gridSpacing();
    // The spacing must be tested before forEachOnGridLine, which divides by it.
    if (options.picture && layers.gridShown && spacing > 0)
        forEachGridDot(
            y, spacing, begin, end, [&](int i) { return columns.at(i); },
            [&](auto &&onLine) { columns.forEachOnGridLine(spacing, onLine); },
            [&](int i, uchar grey) { writer.put(line, i, qRgb(grey, grey, grey)); });

    if (statics) {
        const int staticWidth = staticLayer.width();
        for (int i = begin; i < end; ++i) {
            const int x = columns.at(i);
            // Both bounds must hold before statics[x] is read: x is -1 outside the picture, and
            // the static layer has its own width.
            if (x >= 0 && x < staticWidth && staticPixelShows(statics[x]))
                writer.put(line, i, statics[x]);
        }
    }
}

template <typename PixelWriter>
void composeRows(const Workspace &ws, const Zoom &zoom, const QRect &area, QImage &out, const ComposeOptions &options)
{
    const PixelWriter writer;
    const QSize picture = ws.pictureSize();
    const ColumnMap columns(zoom, area, picture.width(), ws.gridSpacing());
    // Counts the pixels only, without any padding at the end of a scan line.
    const qsizetype rowBytes = qsizetype(area.width()) * PixelWriter::BytesPerPixel;

    // No picture row is -1, so a row is copied only when the target row directly above it was made
    // from the same y.
    std::int64_t lastRow = -1;
    for (int r = 0; r < area.height(); ++r) {
        uchar *line = out.scanLine(r);
        const std::int64_t y = zoom.toPicture(std::int64_t(area.top()) + r);
        if (y < 0 || y >= picture.height()) {
            writer.fill(line, 0, area.width(), options.outside);
            lastRow = -1;
            continue;
        }
        // Zoomed in, neighbouring target rows show the same picture row.
        if (y == lastRow) {
            // If target rows 4 and 5 both show picture row 2, row 5 is copied from row 4. This
            // holds because nothing composed so far depends on r, only on y.
            std::memcpy(line, out.constScanLine(r - 1), size_t(rowBytes));
            continue;
        }
        lastRow = y;
        composeRow(ws, columns, writer, options, int(y), line, area.width());
    }
}

} // namespace

// Pixel (0, 0) of out shows the top left corner of area. out may be higher than area; its further
// rows are left as they are.
void composeInto(const Workspace &ws, const Zoom &zoom, const QRect &area, QImage &out, const ComposeOptions &options)
{
    Q_ASSERT(out.width() == area.width() && out.height() >= area.height());
    switch (out.format()) {
    case QImage::Format_RGB32:
        composeRows<PixelWriter<QImage::Format_RGB32>>(ws, zoom, area, out, options);
        break;
    case QImage::Format_RGB888:
        composeRows<PixelWriter<QImage::Format_RGB888>>(ws, zoom, area, out, options);
        break;
    case QImage::Format_BGR888:
        composeRows<PixelWriter<QImage::Format_BGR888>>(ws, zoom, area, out, options);
        break;
    // In builds without asserts, any other format leaves out unchanged.
    default:
        Q_ASSERT_X(false, "composeInto", "the target format is RGB32, RGB888 or BGR888");
        return;
    }

    const QSize picture = ws.pictureSize();
    const MarkerStore &store = ws.store();
    const std::int32_t size = store.markerSize();
    QRect clip = area;
    // The narrowed clip limits both the search for markers and the drawing of each figure.
    if (options.cutMarkersAtPicture)
        clip = clip.intersected(zoom.toScreen(QRect(QPoint(0, 0), picture)));
    if (size < 2 || clip.isEmpty())
        return;
    store.forEachMarkerMeeting(zoom.pictureAreaReaching(clip), [&](int, const Marker &m) {
        // At actual size the square is the marker's own, taken as it is: near the largest
        // coordinates it would not fit a QRect.
        if (zoom.isActualSize()) {
            drawMarkerFigure(out, area.topLeft(), clip, m.left, m.top, size, classColor(m.cls));
            return;
        }
        // Zoomed out far enough that the outline would all but fill the figure, the small figure
        // keeps the class colour in view.
        const QRect square = zoom.markerSquare(m.left, m.top, size);
        const FigureStyle style = square.width() < SmallFigureBelow ? FigureStyle::Small : FigureStyle::Described;
        // The search ran in picture coordinates; whether a figure is drawn is decided by its
        // square on the screen.
        if (square.intersects(clip))
            drawMarkerFigure(out, area.topLeft(), clip, square.left(), square.top(), square.width(), classColor(m.cls), style);
    });
}

// An empty area or a failed allocation gives a null image, which the caller must check for.
QImage compose(const Workspace &ws, const Zoom &zoom, const QRect &area, QImage::Format format, const ComposeOptions &options)
{
    QImage out(area.size(), format);
    if (!out.isNull())
        composeInto(ws, zoom, area, out, options);
    return out;
}

std::optional<int> markerAtScreen(const MarkerStore &store, const Zoom &zoom, QPoint screen)
{
    if (zoom.isActualSize())
        return store.markerAt(screen);
    // The search covers the single pixel at screen. A marker counts only if the same square that
    // composeInto draws contains that point, so a click agrees with what is seen.
    return store.lastMarkerMeeting(zoom.pictureAreaReaching(QRect(screen, QSize(1, 1))), [&](int, const Marker &m) {
        return zoom.markerSquare(m.left, m.top, store.markerSize()).contains(screen);
    });
}

} // namespace spotra
