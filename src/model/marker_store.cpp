/*
 * Keeps an ordered list of square markers that share one size, together with a running count for
 * each class. A marker stores only its class and top-left corner; its centre and square are
 * derived from these and m_size, in 64-bit arithmetic that is then clamped to 32 bits. Changes
 * that add, remove or reclass markers adjust m_counts alongside the list, while replacing the
 * whole list counts afresh. An observer, if set, hears first of changed counts and then of the
 * area to repaint, or that all markers changed.
 */
#include "model/marker_store.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace spotra {

namespace {

std::int32_t clampToInt32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Square of a marker, saturated so that sizes near the 32-bit limits cannot overflow QRect.
QRect squareOf(const Marker &m, std::int32_t size)
{
    if (size <= 0)
        return {};
    // Both corners of a QRect are inclusive, hence the - 1: left 10 and size 5 cover columns 10 to
    // 14.
    const std::int64_t right = std::int64_t(m.left) + size - 1;
    const std::int64_t bottom = std::int64_t(m.top) + size - 1;
    return QRect(QPoint(m.left, m.top), QPoint(clampToInt32(right), clampToInt32(bottom)));
}

} // namespace

QPoint MarkerStore::centre(int index) const
{
    const MarkerCentre c = centreOf(marker(index));
    return QPoint(c.x, c.y);
}

MarkerCentre MarkerStore::centreOf(const Marker &m) const
{
    // The inverse of markerCentredOn: both use m_size / 2 rounded down, so a marker placed on a
    // centre reports that same centre unless a clamp moved it.
    return {m.cls, clampToInt32(std::int64_t(m.left) + m_size / 2), clampToInt32(std::int64_t(m.top) + m_size / 2)};
}

std::vector<MarkerCentre> MarkerStore::centres() const
{
    std::vector<MarkerCentre> all;
    all.reserve(m_markers.size());
    for (const Marker &m : m_markers)
        all.push_back(centreOf(m));
    return all;
}

QRect MarkerStore::square(int index) const
{
    return squareOf(marker(index), m_size);
}

QPoint MarkerStore::keptInside(QPoint p, QSize picture)
{
    // The upper bound is the width or height itself, not the last pixel, so a centre may lie on
    // the picture's far edge. std::max keeps the bounds in order for a null QSize, whose sides are
    // -1, as std::clamp needs.
    return QPoint(std::clamp(p.x(), 0, std::max(0, picture.width())), std::clamp(p.y(), 0, std::max(0, picture.height())));
}

Marker MarkerStore::markerCentredOn(MarkerClass c, QPoint centre, QSize picture) const
{
    const QPoint p = keptInside(centre, picture);
    const std::int32_t half = m_size / 2;
    // Only the centre is held inside the picture; the corner may be negative. Size 5 centred on x
    // = 0 gives left = -2.
    return {c, clampToInt32(std::int64_t(p.x()) - half), clampToInt32(std::int64_t(p.y()) - half)};
}

std::optional<int> MarkerStore::markerAt(QPoint p) const
{
    // A QRect with both corners at p is exactly one pixel, so the point query becomes an area
    // query that accepts every marker.
    return lastMarkerMeeting(QRect(p, p), [](int, const Marker &) { return true; });
}

std::optional<MarkerStore::Meets> MarkerStore::meeting(const QRect &area) const
{
    if (m_size <= 0 || area.isEmpty())
        return std::nullopt;
    // A marker covers left to left + m_size - 1, so it meets the area exactly when left lies
    // between minLeft and area.right(). For columns 10 to 20 and size 5, minLeft is 6 and the
    // distance to the far end is 14. The early return ensures that these distances are not
    // negative before they become unsigned.
    const std::int64_t minLeft = std::int64_t(area.left()) - m_size + 1;
    const std::int64_t minTop = std::int64_t(area.top()) - m_size + 1;
    return Meets{minLeft, minTop, std::uint64_t(area.right() - minLeft), std::uint64_t(area.bottom() - minTop)};
}

void MarkerStore::append(MarkerClass c, QPoint centre, QSize picture)
{
    insert(int(m_markers.size()), markerCentredOn(c, centre, picture));
}

void MarkerStore::insert(int index, const Marker &m)
{
    // An index equal to the size is allowed and appends. A full store ignores the call.
    if (index < 0 || index > int(m_markers.size()) || isFull())
        return;
    // Counted only once it is stored: a failed insertion leaves count and counters as they were.
    m_markers.insert(m_markers.begin() + index, m);
    ++m_counts[classIndex(m.cls)];
    reportCount(m.cls);
    changed(squareOf(m, m_size));
}

void MarkerStore::appendAll(const std::vector<Marker> &markers)
{
    const size_t room = size_t(MaxMarkers) - m_markers.size();
    // Takes as many markers from the front as still fit and drops the rest without notice.
    const size_t n = std::min(room, markers.size());
    if (n == 0)
        return;
    // The old counts are kept so that each class that changed is reported once for the whole
    // batch, not once per marker.
    const auto before = m_counts;
    m_markers.insert(m_markers.end(), markers.begin(), markers.begin() + std::ptrdiff_t(n));
    QRect area;
    for (size_t i = 0; i < n; ++i) {
        ++m_counts[classIndex(markers[i].cls)];
        area = area.united(squareOf(markers[i], m_size));
    }
    reportChangedCounts(before);
    changed(area);
}

void MarkerStore::removeLast()
{
    if (!m_markers.empty())
        removeAt(int(m_markers.size()) - 1);
}

void MarkerStore::removeAt(int index)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    const Marker gone = m_markers[size_t(index)];
    --m_counts[classIndex(gone.cls)];
    reportCount(gone.cls);
    m_markers.erase(m_markers.begin() + index);
    // The others keep their places and their relative order, so only the removed square changes.
    changed(squareOf(gone, m_size));
}

void MarkerStore::truncate(int count)
{
    // A count equal to the size changes nothing, so it also returns without telling the observer.
    if (count < 0 || size_t(count) >= m_markers.size())
        return;
    const auto before = m_counts;
    QRect area;
    // The squares and classes must be gathered before the resize below destroys these markers.
    for (size_t i = size_t(count); i < m_markers.size(); ++i) {
        --m_counts[classIndex(m_markers[i].cls)];
        area = area.united(squareOf(m_markers[i], m_size));
    }
    m_markers.resize(size_t(count));
    reportChangedCounts(before);
    changed(area);
}

void MarkerStore::clear()
{
    m_markers.clear();
    m_counts.fill(0);
    reportCounts();
    if (m_observer)
        m_observer->allMarkersChanged();
}

std::vector<Marker> MarkerStore::replaceAll(std::vector<Marker> markers)
{
    if (markers.size() > size_t(MaxMarkers))
        markers.resize(size_t(MaxMarkers));
    // After the swap the parameter holds the former list, which goes back to the caller without
    // copying the markers.
    std::swap(markers, m_markers);
    recount();
    reportCounts();
    if (m_observer)
        m_observer->allMarkersChanged();
    return markers;
}

void MarkerStore::resize(std::int32_t size)
{
    const std::int32_t oldHalf = m_size / 2;
    const std::int32_t newHalf = size / 2;
    m_size = size;
    for (Marker &m : m_markers) {
        // Shifting by the difference of the halves keeps each centre in place: from size 5 to 9,
        // left 8 becomes 6 and the centre stays 10. Near the 32-bit limits the clamp wins and the
        // centre may shift.
        m.left = clampToInt32(std::int64_t(m.left) + oldHalf - newHalf);
        m.top = clampToInt32(std::int64_t(m.top) + oldHalf - newHalf);
    }
    if (m_observer && !m_markers.empty())
        m_observer->allMarkersChanged();
}

void MarkerStore::move(int index, std::int32_t left, std::int32_t top)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    Marker &m = m_markers[size_t(index)];
    if (m.left == left && m.top == top)
        return;
    // The old square must be taken before the corner changes; the union then covers both where the
    // marker was and where it is.
    const QRect before = squareOf(m, m_size);
    m.left = left;
    m.top = top;
    changed(before.united(squareOf(m, m_size)));
}

void MarkerStore::setClass(int index, MarkerClass c)
{
    if (index < 0 || index >= int(m_markers.size()))
        return;
    Marker &m = m_markers[size_t(index)];
    const MarkerClass old = m.cls;
    if (old == c)
        return;
    m.cls = c;
    --m_counts[classIndex(old)];
    ++m_counts[classIndex(c)];
    // Both counters are updated before either is reported, so the observer does not hear of a
    // half-finished change.
    reportCount(old);
    reportCount(c);
    changed(squareOf(m, m_size));
}

void MarkerStore::reportCounts()
{
    for (MarkerClass c : AllMarkerClasses)
        reportCount(c);
}

void MarkerStore::recount()
{
    m_counts.fill(0);
    for (const Marker &m : m_markers)
        ++m_counts[classIndex(m.cls)];
}

void MarkerStore::reportCount(MarkerClass c)
{
    if (m_observer)
        m_observer->countChanged(c, m_counts[classIndex(c)]);
}

void MarkerStore::reportChangedCounts(const std::array<std::uint16_t, MarkerClassCount> &before)
{
    for (MarkerClass c : AllMarkerClasses)
        if (m_counts[classIndex(c)] != before[classIndex(c)])
            reportCount(c);
}

void MarkerStore::changed(const QRect &area)
{
    // An empty area, as when m_size is 0, needs no repaint and is not reported.
    if (m_observer && !area.isEmpty())
        m_observer->markersChanged(area);
}

} // namespace spotra
