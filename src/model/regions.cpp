/*
 * Builds region outlines, measures them, tests points against them and decides whether an outline
 * is acceptable. An outline is a closed ring of corners, the last joined to the first, and edge i
 * starts at corner i throughout. RegionOutline does the costly work once, in its constructor: it
 * cleans the corners, finds bounds and area, and files the edges into horizontal bands so that
 * holds looks only at edges near the point's row. Both area and holds follow the even-odd rule
 * where an outline crosses itself.
 */
#include "model/regions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace spotra {

std::vector<QPointF> rectangleCorners(QPointF a, QPointF b)
{
    // Any two opposite corners will do, in either order.
    const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const double top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

std::vector<QPointF> ellipseCorners(const QRectF &box)
{
    const QRectF r = box.normalized();
    const double a = r.width() / 2, b = r.height() / 2;
    const QPointF c = r.center();
    // A chord of an arc of radius R and angle t strays R (1 - cos(t / 2)) ~ R t^2 / 8 from it.
    const double radius = std::max(a, b);
    // Solves R t^2 / 8 = 0.1 for t, so chords stray at most about a tenth of a pixel. Radius 100
    // gives a step of 0.0894 and 71 corners. The limits below override this: tiny ellipses get 16
    // corners, and huge ones stop at 4096 and stray further.
    const double step = radius > 0 ? std::sqrt(8 * 0.1 / radius) : std::numbers::pi;
    const int n = std::clamp(int(std::ceil(2 * std::numbers::pi / step)), 16, 4096);
    std::vector<QPointF> corners;
    corners.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        corners.emplace_back(c.x() + a * std::cos(t), c.y() + b * std::sin(t));
    }
    return corners;
}

QString defaultRegionName(int n)
{
    return RegionMessages::tr("Region %1").arg(n);
}

std::vector<QPointF> withoutRepeatedCorners(const std::vector<QPointF> &corners)
{
    // Only neighbouring repeats go, including those across the closing join: A A B C A becomes A B
    // C. A corner visited again later stays, as it shapes the outline. QPointF compares
    // approximately, so nearly equal neighbours merge too.
    std::vector<QPointF> kept;
    kept.reserve(corners.size());
    for (const QPointF &p : corners)
        if (kept.empty() || kept.back() != p)
            kept.push_back(p);
    while (kept.size() > 1 && kept.back() == kept.front())
        kept.pop_back();
    return kept;
}

namespace {

double cross(QPointF o, QPointF a, QPointF b)
{
    // Twice the signed area of the triangle o, a, b. The sign tells on which side of the line from
    // o to a the point b lies, and 0 means all three are in line.
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool onSegment(QPointF a, QPointF b, QPointF p)
{
    return cross(a, b, p) == 0 && p.x() >= std::min(a.x(), b.x()) && p.x() <= std::max(a.x(), b.x()) &&
           p.y() >= std::min(a.y(), b.y()) && p.y() <= std::max(a.y(), b.y());
}

int sign(double v)
{
    return (v > 0) - (v < 0);
}

// Whether the segments share a point.
bool segmentsMeet(QPointF a, QPointF b, QPointF c, QPointF d)
{
    // Signs are multiplied instead of the cross products themselves, which could overflow or
    // vanish. Opposite signs in both pairs mean a proper crossing; the tests after it catch ends
    // that touch and segments that overlap along one line.
    const int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b));
    const int d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && onSegment(c, d, a)) || (d2 == 0 && onSegment(c, d, b)) || (d3 == 0 && onSegment(a, b, c)) ||
           (d4 == 0 && onSegment(a, b, d));
}

struct Edge {
    QPointF a, b;
    double top() const { return std::min(a.y(), b.y()); }
    double bottom() const { return std::max(a.y(), b.y()); }
    double xAt(double y) const
    {
        // A level edge has no single x for its row, and returning here avoids dividing by zero.
        // The two ends return their stored x exactly, so edges that share a corner agree there
        // without rounding error.
        if (a.y() == b.y())
            return a.x();
        if (y == a.y())
            return a.x();
        if (y == b.y())
            return b.x();
        return a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
    }
};

std::vector<Edge> edgesOf(const std::vector<QPointF> &corners)
{
    std::vector<Edge> edges;
    edges.reserve(corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        edges.push_back({corners[i], corners[(i + 1) % corners.size()]});
    return edges;
}

// The rows at which two edges that are not neighbours meet (empty when none do). Edges are compared
// only with those whose rows overlap theirs, taken in order of their top row, so an outline whose
// edges are short costs about the number of its edges.
std::vector<double> rowsWhereEdgesMeet(const std::vector<Edge> &edges, bool *meet)
{
    *meet = false;
    std::vector<double> rows;
    const size_t n = edges.size();
    std::vector<std::uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = std::uint32_t(i);
    std::sort(order.begin(), order.end(), [&](auto i, auto j) { return edges[i].top() < edges[j].top(); });
    std::vector<std::uint32_t> active;
    for (const std::uint32_t i : order) {
        const Edge &e = edges[i];
        // The comparison is strict, so an edge that ends on the very row where this one starts is
        // still tested and a touch is found.
        std::erase_if(active, [&](std::uint32_t j) { return edges[j].bottom() < e.top(); });
        for (const std::uint32_t j : active) {
            const size_t gap = i > j ? i - j : j - i;
            // Edge n - 1 joins edge 0, so these two are neighbours as well.
            if (gap == 1 || gap == n - 1)
                continue; // neighbours share their corner
            const Edge &f = edges[j];
            if (!segmentsMeet(e.a, e.b, f.a, f.b))
                continue;
            *meet = true;
            const double denominator = cross({0, 0}, e.b - e.a, f.b - f.a);
            // Zero means the edges are parallel and overlap on one line. They have no single
            // crossing row, and the ends of the overlap are corners, whose rows evenOddArea adds
            // itself.
            if (denominator != 0) {
                const double t = cross(e.a, f.a, f.b) / denominator;
                rows.push_back(e.a.y() + t * (e.b.y() - e.a.y()));
            }
        }
        active.push_back(i);
    }
    return rows;
}

// The area the even-odd rule fills: between consecutive rows of corners and crossings no two edges
// cross, so in each such slab the edges pair up left to right into trapezoids.
double evenOddArea(const std::vector<Edge> &edges, std::vector<double> rows)
{
    for (const Edge &e : edges)
        rows.push_back(e.a.y());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::uint32_t> order;
    // Level edges bound slabs but span none, so they take no part in the pairing.
    for (size_t i = 0; i < edges.size(); ++i)
        if (edges[i].a.y() != edges[i].b.y())
            order.push_back(std::uint32_t(i));
    std::sort(order.begin(), order.end(), [&](auto i, auto j) { return edges[i].top() < edges[j].top(); });
    size_t next = 0;
    std::vector<std::uint32_t> active;
    std::vector<std::pair<double, std::uint32_t>> across;
    double area = 0;
    for (size_t k = 0; k + 1 < rows.size(); ++k) {
        const double y0 = rows[k], y1 = rows[k + 1], mid = (y0 + y1) / 2;
        while (next < order.size() && edges[order[next]].top() <= y0)
            active.push_back(order[next++]);
        std::erase_if(active, [&](std::uint32_t j) { return edges[j].bottom() <= y0; });
        across.clear();
        // Only edges that span the whole slab count. Ordering them by x at the slab's middle
        // avoids ties at its top and bottom, where edges may meet.
        for (const std::uint32_t j : active)
            if (edges[j].top() <= y0 && edges[j].bottom() >= y1)
                across.emplace_back(edges[j].xAt(mid), j);
        std::sort(across.begin(), across.end());
        for (size_t m = 0; m + 1 < across.size(); m += 2) {
            const Edge &left = edges[across[m].second], &right = edges[across[m + 1].second];
            // The mean of the widths at the slab's top and bottom, times its height.
            area += ((right.xAt(y0) - left.xAt(y0)) + (right.xAt(y1) - left.xAt(y1))) / 2 * (y1 - y0);
        }
    }
    return area;
}

} // namespace

RegionOutline::RegionOutline(const std::vector<QPointF> &corners) : m_corners(withoutRepeatedCorners(corners))
{
    if (m_corners.empty())
        return;
    double left = m_corners[0].x(), right = left, top = m_corners[0].y(), bottom = top;
    for (const QPointF &p : m_corners) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    m_bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
    const std::vector<Edge> edges = edgesOf(m_corners);
    if (m_corners.size() >= 3) {
        const std::vector<double> crossings = rowsWhereEdgesMeet(edges, &m_crossesItself);
        if (m_crossesItself) {
            // The corner formula below would let lobes of opposite direction cancel. For (0,0),
            // (2,2), (2,0), (0,2) it gives 0, while the slabs split at the crossing row 1 give 1 +
            // 1 = 2.
            m_area = evenOddArea(edges, crossings);
        } else {
            double twice = 0;
            for (const Edge &e : edges)
                twice += e.a.x() * e.b.y() - e.b.x() * e.a.y();
            m_area = std::abs(twice) / 2;
        }
    }
    // About one band per edge, so an outline of short edges files each in a band or two.
    const int bands = int(std::clamp<size_t>(edges.size(), 1, 4096));
    m_bandCount = bands;
    // A flat outline gets height 1 so that bandOf does not divide by zero. Bounds, count and
    // height must all be set before bandOf is called below.
    m_bandHeight = bottom > top ? (bottom - top) / bands : 1;
    // Counts go one place to the right so that the running sum turns them into start positions:
    // bands holding 2, 1 and 3 edges give 0, 2, 3, 6, and band 1 owns the entry at index 2.
    std::vector<std::uint32_t> sizes(size_t(bands) + 1, 0);
    for (const Edge &e : edges)
        for (int b = bandOf(e.top()); b <= bandOf(e.bottom()); ++b)
            ++sizes[size_t(b) + 1];
    for (size_t b = 1; b < sizes.size(); ++b)
        sizes[b] += sizes[b - 1];
    // Copied before the filling loop, which advances sizes as it places each edge and so spoils
    // the starts.
    m_bandStart = sizes;
    m_bandEdges.resize(sizes.back());
    for (size_t i = 0; i < edges.size(); ++i)
        for (int b = bandOf(edges[i].top()); b <= bandOf(edges[i].bottom()); ++b)
            m_bandEdges[sizes[size_t(b)]++] = std::uint32_t(i);
}

int RegionOutline::bandOf(double y) const
{
    const int last = m_bandCount - 1;
    const double band = (y - m_bounds.top()) / m_bandHeight;
    // The limits are tested on the double, before the conversion, so a large value cannot overflow
    // int. The bottom row itself would give m_bandCount and is put in the last band.
    return band <= 0 ? 0 : band >= last ? last : int(band);
}

bool RegionOutline::holds(QPointF p) const
{
    if (m_corners.empty() || p.x() < m_bounds.left() || p.x() > m_bounds.right() || p.y() < m_bounds.top() ||
        p.y() > m_bounds.bottom())
        return false;
    // Edges were filed with the same bandOf, under every band from their top to their bottom, so
    // each edge that reaches this row is in this one band.
    const int band = bandOf(p.y());
    bool inside = false;
    const size_t n = m_corners.size();
    for (std::uint32_t k = m_bandStart[size_t(band)]; k < m_bandStart[size_t(band) + 1]; ++k) {
        const size_t i = m_bandEdges[k];
        const QPointF a = m_corners[i], b = m_corners[(i + 1) % n];
        // Points on the outline count as inside.
        if (onSegment(a, b, p))
            return true;
        // Counts edges to the right of p. A corner exactly on p's row is treated as having the
        // smaller y, so a line passing through it counts once and a tip twice or not at all. The
        // two y values differ here, so the division is defined.
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            if (p.x() < x)
                inside = !inside;
        }
    }
    return inside;
}

std::optional<QString> outlineRefusal(const std::vector<QPointF> &corners)
{
    if (qsizetype(corners.size()) > MaxRegionCorners)
        return RegionMessages::tooManyCorners(qsizetype(corners.size()));
    // Must come before the sort below, since NaN has no place in an ordering.
    for (const QPointF &p : corners)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || std::abs(p.x()) > MaxRegionCoordinate ||
            std::abs(p.y()) > MaxRegionCoordinate)
            return RegionMessages::coordinateTooLarge();
    // Sorting brings equal corners together even when they were not neighbours: A B A B has only
    // two different corners and is refused.
    std::vector<QPointF> distinct = withoutRepeatedCorners(corners);
    std::sort(distinct.begin(), distinct.end(),
              [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < 3)
        return RegionMessages::fewerThanThreeCorners();
    // Written as a negation so that an area that is not a number is refused too.
    if (!(RegionOutline(corners).area() > 0))
        return RegionMessages::noArea();
    return std::nullopt;
}

QString RegionMessages::fewerThanThreeCorners()
{
    return tr("A region needs at least three different corners.");
}

QString RegionMessages::noArea()
{
    return tr("A region needs an area: its corners lie on one line.");
}

QString RegionMessages::tooManyCorners(qsizetype corners)
{
    return tr("A region may have at most %1 corners, not %2.").arg(MaxRegionCorners).arg(corners);
}

QString RegionMessages::coordinateTooLarge()
{
    // Converted to a whole number so that the message shows no decimals or exponent.
    return tr("A region's corner lies too far from the picture (more than %1 pixels).").arg(qint64(MaxRegionCoordinate));
}

} // namespace spotra
