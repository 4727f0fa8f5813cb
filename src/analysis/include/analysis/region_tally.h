#pragma once

#include "model/marker_class.h"
#include "model/marker_store.h"
#include "model/regions.h"

#include <QCoreApplication>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace spotra {

// A count per class.
using ClassTally = std::array<std::uint32_t, MarkerClassCount>;
std::uint32_t totalOf(const ClassTally &tally);

// The markers counted in each region and on the whole picture, kept up to date marker by marker:
// adding, moving or removing one looks only at the regions whose bounding box holds its centre,
// and there only at the few edges filed in the centre's band of rows. A marker is in a region when
// its centre lies inside the outline (even-odd) or on it; overlapping regions each count it; the
// whole picture counts every marker.
class RegionTally {
public:
    RegionTally() = default;
    // The regions' outlines, prepared, and the markers counted from nothing.
    RegionTally(const std::vector<Region> &regions, const std::vector<MarkerCentre> &markers);

    // Counts these markers from nothing in the same regions.
    void recount(const std::vector<MarkerCentre> &markers);
    void add(const MarkerCentre &m) { change(m, +1); }
    void remove(const MarkerCentre &m) { change(m, -1); }
    void move(const MarkerCentre &from, const MarkerCentre &to)
    {
        remove(from);
        add(to);
    }

    int regionCount() const { return int(m_outlines.size()); }
    const RegionOutline &outline(int region) const { return m_outlines[size_t(region)]; }
    const ClassTally &counts(int region) const { return m_counts[size_t(region)]; }
    const ClassTally &pictureCounts() const { return m_picture; }
    // The regions that hold the point.
    std::vector<int> regionsHolding(QPointF p) const;

private:
    void change(const MarkerCentre &m, int by);

    std::vector<RegionOutline> m_outlines;
    std::vector<ClassTally> m_counts;
    ClassTally m_picture{};
};

// The dotted grid's cells as counting units: cell (row, column) from 0 at the top left covers the
// pixels from (column s, row s) to just before the next lines; the last row and column are cut off
// by the picture's edge and may be smaller. A centre on a grid line is in the cell right of or
// below it, and one on the picture's right or bottom edge, or beyond it, in the last cell of its
// row or column (one beyond the left or top edge in the first), so every marker is counted once.
class GridTally {
public:
    // More cells than this are not counted (the spacing is too fine to list).
    static constexpr std::int64_t MaxCells = 1000000;

    GridTally() = default;
    GridTally(QSize picture, std::int32_t spacing, const std::vector<MarkerCentre> &markers = {});

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    std::int64_t cellCount() const { return std::int64_t(m_rows) * m_columns; }
    // Whether the cells are counted: at most MaxCells of them.
    bool isCounted() const { return cellCount() <= MaxCells; }
    std::int32_t spacing() const { return m_spacing; }

    void recount(const std::vector<MarkerCentre> &markers);
    void add(const MarkerCentre &m) { change(m, +1); }
    void remove(const MarkerCentre &m) { change(m, -1); }
    void move(const MarkerCentre &from, const MarkerCentre &to)
    {
        remove(from);
        add(to);
    }

    // The cell of a centre: its row and column.
    std::pair<int, int> cellOf(std::int32_t x, std::int32_t y) const;
    const ClassTally &counts(int row, int column) const { return m_counts[size_t(row) * size_t(m_columns) + size_t(column)]; }
    // The cell's pixels, the last row's and column's cut off by the picture.
    QRect cell(int row, int column) const;

private:
    void change(const MarkerCentre &m, int by);

    QSize m_picture;
    std::int32_t m_spacing = 1;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<ClassTally> m_counts;
};

// One row of a table of counts: what was counted in (the whole picture, a region, a grid cell),
// its area in pixels and its count per class.
struct CountRow {
    QString name;
    double areaPx = 0;
    ClassTally counts{};
};

// The name of the whole picture's row and of a grid cell's (row and column from 1), as tables write
// them: "(whole picture)", "cell 2,3".
QString wholePictureRowName();
QString gridCellRowName(int row, int column);

// The rows of a picture's table: the whole picture, each region in order, and with a grid spacing
// each cell row by row. Fails (AppError) when the grid has more than GridTally::MaxCells cells.
std::vector<CountRow> countRows(QSize picture, const std::vector<MarkerCentre> &markers,
                                const std::vector<Region> &regions, std::optional<std::int32_t> gridSpacing);

// The tallies' messages.
class TallyMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::TallyMessages)
public:
    // A grid of more cells than can be listed.
    static QString tooManyCells(std::int64_t cells);
};

} // namespace spotra
