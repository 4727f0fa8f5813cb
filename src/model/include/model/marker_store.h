#pragma once

#include "model/marker_class.h"

#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

namespace spotra {

// One placed marker: its class and the top-left corner of its square in image coordinates.
struct Marker {
    MarkerClass cls;
    std::int32_t left;
    std::int32_t top;
};

// What the store tells whoever shows it. A count is reported as soon as it has
// changed, which on a removal is before the marker leaves the list; the changed areas are
// reported once the markers are in their new places.
class MarkerStoreObserver {
public:
    virtual ~MarkerStoreObserver() = default;
    // The count of class c is now n (also reported, unchanged, by reportCounts()).
    virtual void countChanged(MarkerClass c, std::uint16_t n) = 0;
    // The marker drawing changed inside this rectangle of image coordinates.
    virtual void markersChanged(const QRect &area) = 0;
    // Every marker may have changed (cleared, resized).
    virtual void allMarkersChanged() = 0;
};

// The ordered markers with their per-class counts, the shared marker size and the current class.
// Indices run from 1 to markerCount(); index order is placement order and stacking order.
class MarkerStore {
public:
    static constexpr int MaxMarkers = 65535;
    static constexpr std::int32_t InitialMarkerSize = 20;

    void setObserver(MarkerStoreObserver *observer) { m_observer = observer; }

    std::uint16_t markerCount() const { return std::uint16_t(m_markers.size()); }
    const std::array<std::uint16_t, MarkerClassCount> &classCounts() const { return m_counts; }
    std::uint16_t classCount(MarkerClass c) const { return m_counts[classIndex(c)]; }
    std::int32_t markerSize() const { return m_size; }
    MarkerClass currentClass() const { return m_currentClass; }
    void setCurrentClass(MarkerClass c) { m_currentClass = c; }

    // Marker at index 1..markerCount().
    const Marker &marker(int index) const { return m_markers[size_t(index - 1)]; }
    const std::vector<Marker> &markers() const { return m_markers; }

    // Centre of the marker: (left + size div 2, top + size div 2), div truncating toward zero.
    QPoint centre(int index) const;
    // The marker's square in image coordinates (empty when the size is 0 or less).
    QRect square(int index) const;

    // The point limited to 0..picture width, 0..picture height: where a new marker's centre or a
    // dragging pointer may be.
    static QPoint keptInside(QPoint p, QSize picture);

    // Appends a marker of class c centred on (x, y) kept inside the picture. Does nothing when
    // the store holds MaxMarkers already.
    void addMarker(MarkerClass c, std::int32_t x, std::int32_t y, QSize picture);
    // Removes the marker with the highest index, if any.
    void removeLastMarker();
    // Removes the marker at index 1..markerCount(); later markers move down one index.
    void removeMarkerAt(int index);
    // Removes every marker and reports a count of 0 for every class.
    void clearMarkers();
    // Gives every marker, and the next one, this size; each keeps its centre.
    void resizeMarkers(std::int32_t size);
    // Reports the count of every class, changed or not.
    void reportCounts();
    // Puts the marker's square at (left, top); class, size and index stay.
    void moveMarker(int index, std::int32_t left, std::int32_t top);

    // Highest index whose square holds the point, or 0 when none does.
    int markerAt(QPoint p) const;

    // The primitives the edit history undoes and redoes with; each keeps the counters right and
    // reports the counts that changed.
    // Puts m at index 1..markerCount() + 1 exactly as given; later markers move up one index.
    void insertMarker(int index, const Marker &m);
    // Appends the markers exactly as given, as far as the store has room.
    void appendMarkers(const std::vector<Marker> &markers);
    // Removes every marker after the first count.
    void truncateMarkers(int count);
    // Replaces every marker by these (at most MaxMarkers of them) and returns the old ones.
    std::vector<Marker> replaceMarkers(std::vector<Marker> markers);
    // Gives the marker at index 1..markerCount() class c.
    void setMarkerClass(int index, MarkerClass c);

private:
    void reportCount(MarkerClass c);
    void changed(const QRect &area);
    void recount();

    std::vector<Marker> m_markers;
    std::array<std::uint16_t, MarkerClassCount> m_counts{};
    std::int32_t m_size = InitialMarkerSize;
    MarkerClass m_currentClass = MarkerClass::R;
    MarkerStoreObserver *m_observer = nullptr;
};

} // namespace spotra
