/*
 * Counts markers by class in the whole picture, in each region and in each cell of a grid, and
 * lays the results out as rows of name, area and counts. Both tallies are filled from a full list
 * of markers by recount and then kept up to date, one marker at a time, by change. countRows
 * builds them afresh for one list and puts the picture first, then the regions, then the cells if
 * a spacing is given.
 */
#include "analysis/region_tally.h"

#include "core/app_error.h"

#include <algorithm>

namespace spotra {

std::uint32_t totalOf(const ClassTally &tally)
{
    std::uint32_t total = 0;
    for (const std::uint32_t n : tally)
        total += n;
    return total;
}

RegionTally::RegionTally(const std::vector<Region> &regions, const std::vector<MarkerCentre> &markers)
{
    m_outlines.reserve(regions.size());
    // One outline per region in the same order, so an index means the same region here, in
    // m_counts and in the caller's list.
    for (const Region &r : regions)
        m_outlines.emplace_back(r.corners);
    recount(markers);
}

void RegionTally::recount(const std::vector<MarkerCentre> &markers)
{
    m_counts.assign(m_outlines.size(), ClassTally{});
    m_picture = {};
    for (const MarkerCentre &m : markers)
        ++m_picture[size_t(classIndex(m.cls))];
    // The picture's counts are complete by now; without regions the copy and the sort would be
    // wasted.
    if (m_outlines.empty())
        return;
    // The markers by row, so that each region looks only at those in the rows of its bounding box,
    // region by region (its edges stay in the cache while they pass).
    std::vector<MarkerCentre> byRow = markers;
    std::sort(byRow.begin(), byRow.end(), [](const MarkerCentre &a, const MarkerCentre &b) { return a.y < b.y; });
    for (size_t r = 0; r < m_outlines.size(); ++r) {
        const RegionOutline &outline = m_outlines[r];
        const QRectF box = outline.bounds();
        const double left = box.left(), right = box.right(), bottom = box.bottom();
        ClassTally &counts = m_counts[r];
        // Starts at the first marker not above the box, and the loop ends at the first one below
        // it. Markers on the box's edges are kept, so that holds decides about them.
        auto m = std::lower_bound(byRow.begin(), byRow.end(), box.top(),
                                  [](const MarkerCentre &c, double top) { return c.y < top; });
        for (; m != byRow.end() && m->y <= bottom; ++m) {
            const double x = m->x;
            if (x < left || x > right)
                continue;
            if (outline.holds(QPointF(x, m->y)))
                ++counts[size_t(classIndex(m->cls))];
        }
    }
}

// Gives the indices in ascending order: several where regions overlap, none outside them all.
std::vector<int> RegionTally::regionsHolding(QPointF p) const
{
    std::vector<int> holding;
    for (size_t r = 0; r < m_outlines.size(); ++r)
        if (m_outlines[r].holds(p))
            holding.push_back(int(r));
    return holding;
}

// Adds by to the picture and to each region holding the marker. A by of -1 wraps to 4294967295,
// and the unsigned sum wraps back, so 5 becomes 4. A moved marker needs -1 with its old centre and
// +1 with its new one.
void RegionTally::change(const MarkerCentre &m, int by)
{
    const size_t c = size_t(classIndex(m.cls));
    m_picture[c] += std::uint32_t(by);
    const QPointF p(m.x, m.y);
    for (size_t r = 0; r < m_outlines.size(); ++r)
        if (m_outlines[r].holds(p))
            m_counts[r][c] += std::uint32_t(by);
}

GridTally::GridTally(QSize picture, std::int32_t spacing, const std::vector<MarkerCentre> &markers)
    : m_picture(picture), m_spacing(std::max<std::int32_t>(spacing, 1))
{
    // Rounded up, so a narrower last column covers the rest: width 1000 at spacing 300 gives (1000
    // + 299) / 300 = 4. The sum is 64 bits wide because a large spacing could overflow 32.
    m_columns = int((std::int64_t(std::max(picture.width(), 1)) + m_spacing - 1) / m_spacing);
    m_rows = int((std::int64_t(std::max(picture.height(), 1)) + m_spacing - 1) / m_spacing);
    recount(markers);
}

void GridTally::recount(const std::vector<MarkerCentre> &markers)
{
    // The empty m_counts also tells change to do nothing, so it never indexes a grid that was not
    // counted.
    if (!isCounted()) {
        m_counts.clear();
        return;
    }
    m_counts.assign(size_t(cellCount()), ClassTally{});
    for (const MarkerCentre &m : markers)
        change(m, +1);
}

std::pair<int, int> GridTally::cellOf(std::int32_t x, std::int32_t y) const
{
    // Markers outside the picture go to the nearest edge cell, so none is lost: with 4 columns of
    // 300, x = 1250 gives 4, held to 3.
    const std::int64_t column = x <= 0 ? 0 : std::min<std::int64_t>(x / m_spacing, m_columns - 1);
    const std::int64_t row = y <= 0 ? 0 : std::min<std::int64_t>(y / m_spacing, m_rows - 1);
    return {int(row), int(column)};
}

void GridTally::change(const MarkerCentre &m, int by)
{
    if (m_counts.empty())
        return;
    const auto [row, column] = cellOf(m.x, m.y);
    m_counts[size_t(row) * size_t(m_columns) + size_t(column)][size_t(classIndex(m.cls))] += std::uint32_t(by);
}

QRect GridTally::cell(int row, int column) const
{
    // Cells at the right and bottom edges are cut to the picture, so countRows gets their true
    // area: column 3 at spacing 300 in a width of 1000 is 100 wide.
    const QRect whole(column * m_spacing, row * m_spacing, m_spacing, m_spacing);
    return whole.intersected(QRect(QPoint(0, 0), m_picture));
}

QString wholePictureRowName()
{
    return QStringLiteral("(whole picture)");
}

QString gridCellRowName(int row, int column)
{
    return QStringLiteral("cell %1,%2").arg(row).arg(column);
}

std::vector<CountRow> countRows(QSize picture, const std::vector<MarkerCentre> &markers,
                                const std::vector<Region> &regions, std::optional<std::int32_t> gridSpacing)
{
    std::vector<CountRow> rows;
    const RegionTally tally(regions, markers);
    rows.push_back({.name = wholePictureRowName(),
                    .areaPx = double(picture.width()) * double(picture.height()),
                    .counts = tally.pictureCounts()});
    for (int r = 0; r < tally.regionCount(); ++r)
        rows.push_back({.name = regions[size_t(r)].name, .areaPx = tally.outline(r).area(), .counts = tally.counts(r)});
    if (gridSpacing) {
        const GridTally grid(picture, *gridSpacing, markers);
        if (!grid.isCounted())
            throw AppError(TallyMessages::tooManyCells(grid.cellCount()));
        for (int row = 0; row < grid.rows(); ++row)
            for (int column = 0; column < grid.columns(); ++column) {
                const QRect cell = grid.cell(row, column);
                // Rows and columns count from 1 in the names, from 0 in the tally.
                rows.push_back({.name = gridCellRowName(row + 1, column + 1),
                                .areaPx = double(cell.width()) * double(cell.height()),
                                .counts = grid.counts(row, column)});
            }
    }
    return rows;
}

QString TallyMessages::tooManyCells(std::int64_t cells)
{
    return tr("The grid has %1 cells, more than %2 can be counted: choose a wider spacing.")
        .arg(cells)
        .arg(GridTally::MaxCells);
}

} // namespace spotra
