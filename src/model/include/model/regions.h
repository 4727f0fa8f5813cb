#pragma once

#include <QCoreApplication>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace spotra {

// How a region was drawn; every region is kept as its outline (an ellipse as a polygon).
enum class RegionShape { Rectangle, Ellipse, Polygon, Freehand };

// A named outline on the picture, in picture pixels (a marker's centre (x, y) is the point (x, y)).
// The outline is closed: its last corner joins its first.
struct Region {
    QString name;
    RegionShape shape = RegionShape::Polygon;
    std::vector<QPointF> corners;

    bool operator==(const Region &) const = default;
};

// What an edit did to the regions, which names its step.
enum class RegionChange { Added, Imported, Removed, Moved, Reshaped, Renamed };

// Bounds on what an outline may hold, so that a file cannot ask for unbounded work: at most this
// many corners, each coordinate within MaxRegionCoordinate of the picture's origin.
inline constexpr int MaxRegionCorners = 100000;
inline constexpr double MaxRegionCoordinate = 1 << 24;

// The corners of the rectangle with these two opposite corners, clockwise from the top left.
std::vector<QPointF> rectangleCorners(QPointF a, QPointF b);
// The ellipse inscribed in the box as a polygon whose corners lie on it, fine enough that its
// outline strays less than a tenth of a pixel from the ellipse (at least 16 corners).
std::vector<QPointF> ellipseCorners(const QRectF &box);
// The default name of the nth region (from 1): "Region n".
QString defaultRegionName(int n);

// An outline prepared for counting: its area, whether it crosses itself, its bounding box and its
// edges filed by bands of rows, so that asking whether a point lies in it looks at a few edges.
// A point is in the outline when it lies inside it by the even-odd rule or on it.
class RegionOutline {
public:
    RegionOutline() = default;
    // Throws nothing; an outline with fewer than three distinct corners has no area and holds
    // only the points on it.
    explicit RegionOutline(const std::vector<QPointF> &corners);

    // Exact area in square pixels: the shoelace sum for a simple outline, the even-odd area for
    // one that crosses itself (a pentagram's inner pentagon is outside it).
    double area() const { return m_area; }
    bool crossesItself() const { return m_crossesItself; }
    const QRectF &bounds() const { return m_bounds; }
    bool holds(QPointF p) const;

private:
    int bandOf(double y) const;

    std::vector<QPointF> m_corners;
    QRectF m_bounds;
    double m_area = 0;
    bool m_crossesItself = false;
    double m_bandHeight = 1;
    int m_bandCount = 1;
    std::vector<std::uint32_t> m_bandStart; // the edges of band b: m_bandEdges[m_bandStart[b] .. m_bandStart[b + 1])
    std::vector<std::uint32_t> m_bandEdges; // edge i runs from corner i to corner i + 1 (the last to the first)
};

// The corners with repeated neighbours (and a last corner equal to the first) taken out.
std::vector<QPointF> withoutRepeatedCorners(const std::vector<QPointF> &corners);

// Why an outline cannot be a region (fewer than three distinct corners, no area, too many corners,
// a coordinate too far out), in the user's words; nothing when it can.
std::optional<QString> outlineRefusal(const std::vector<QPointF> &corners);

// The regions' messages.
class RegionMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::RegionMessages)
public:
    static QString fewerThanThreeCorners();
    static QString noArea();
    static QString tooManyCorners(qsizetype corners);
    static QString coordinateTooLarge();
};

} // namespace spotra
