/*
 * Drops the proposed centres that lie too close to an existing marker and returns the others, in
 * their given order, as centres of class c.
 */
#include "analysis/proposals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace spotra {

std::vector<MarkerCentre> proposalsAwayFromMarkers(const std::vector<QPoint> &centres, const MarkerStore &markers,
                                                   MarkerClass c, std::int32_t diameter)
{
    // The markers there are, in cells as wide as the least distance, so each proposal looks at
    // the markers of its own and the neighbouring cells only.
    const double least = std::max(0, diameter) / 2.0;
    // Rounded up, so a marker nearer than least is at most one cell away: diameter 25 gives least
    // 12.5 and cell 13. At least 1, as cellOf divides by it.
    const std::int64_t cell = std::max<std::int64_t>(1, std::int64_t(std::ceil(least)));
    const auto cellOf = [cell](std::int64_t x, std::int64_t y) {
        // Rounds down, also below zero: with cell 10, -1 gives -((1 + 9) / 10) = -1, where plain
        // division would give 0 and make cell 0 wider than the rest.
        const auto floorDiv = [cell](std::int64_t v) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
        return std::pair(floorDiv(x), floorDiv(y));
    };
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<QPoint>> cells;
    for (const Marker &m : markers.markers()) {
        const MarkerCentre mc = markers.centreOf(m);
        cells[cellOf(mc.x, mc.y)].emplace_back(mc.x, mc.y);
    }
    std::vector<MarkerCentre> fresh;
    for (QPoint p : centres) {
        const auto [cx, cy] = cellOf(p.x(), p.y());
        bool near = false;
        for (std::int64_t gy = cy - 1; gy <= cy + 1 && !near; ++gy)
            for (std::int64_t gx = cx - 1; gx <= cx + 1 && !near; ++gx)
                if (const auto it = cells.find({gx, gy}); it != cells.end())
                    near = std::any_of(it->second.begin(), it->second.end(), [&](QPoint q) {
                        // A marker exactly least away does not count as near, so a diameter of 0
                        // drops nothing.
                        return std::hypot(double(p.x() - q.x()), double(p.y() - q.y())) < least;
                    });
        if (!near)
            fresh.push_back({c, p.x(), p.y()});
    }
    return fresh;
}

} // namespace spotra
