#pragma once

#include "model/marker_class.h"

#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <optional>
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

// A marker as a count file or a detector gives it: its class and the centre of its square.
struct MarkerCentre {
    MarkerClass cls;
    std::int32_t x;
    std::int32_t y;
};

// The ordered markers with their per-class counts, the shared marker size and the current class:
// a plain value that holds the marker rules (the limit of MaxMarkers, the centre kept inside the
// picture, centres that survive any size). The workspace owns the one the program counts with and
// changes it only through its edits; the changes here keep the counters right and report what
// changed. Indices run from 0 to markerCount() - 1; index order is placement order and stacking
// order. Where no marker is meant, an index is std::nullopt.
class MarkerStore {
public:
    static constexpr int MaxMarkers = 65535;
    static constexpr std::int32_t InitialMarkerSize = 20;

    void setObserver(MarkerStoreObserver *observer) { m_observer = observer; }

    std::uint16_t markerCount() const { return std::uint16_t(m_markers.size()); }
    bool isFull() const { return m_markers.size() >= size_t(MaxMarkers); }
    const std::array<std::uint16_t, MarkerClassCount> &classCounts() const { return m_counts; }
    std::uint16_t classCount(MarkerClass c) const { return m_counts[classIndex(c)]; }
    std::int32_t markerSize() const { return m_size; }
    MarkerClass currentClass() const { return m_currentClass; }
    void setCurrentClass(MarkerClass c) { m_currentClass = c; }

    // Marker at index 0..markerCount() - 1.
    const Marker &marker(int index) const { return m_markers[size_t(index)]; }
    const std::vector<Marker> &markers() const { return m_markers; }

    // Centre of the marker: (left + size div 2, top + size div 2), div truncating toward zero.
    QPoint centre(int index) const;
    MarkerCentre centreOf(const Marker &m) const;
    // Every marker's centre, in index order.
    std::vector<MarkerCentre> centres() const;
    // The marker's square in image coordinates (empty when the size is 0 or less).
    QRect square(int index) const;

    // The point limited to 0..picture width, 0..picture height: where a new marker's centre or a
    // dragging pointer may be.
    static QPoint keptInside(QPoint p, QSize picture);
    // The marker of class c at the present size centred on the point kept inside the picture.
    Marker markerCentredOn(MarkerClass c, QPoint centre, QSize picture) const;

    // Highest index whose square holds the point; none when no square does.
    std::optional<int> markerAt(QPoint p) const;
    // Calls fn(index, marker) for every marker whose square meets area, in index order.
    template <typename Fn>
    void forEachMarkerMeeting(const QRect &area, Fn &&fn) const;
    // The highest index whose square meets area and for which accept(index, marker) holds.
    template <typename Accept>
    std::optional<int> lastMarkerMeeting(const QRect &area, Accept &&accept) const;

    // Appends a marker of class c centred on the point kept inside the picture. Does nothing when
    // the store is full.
    void append(MarkerClass c, QPoint centre, QSize picture);
    // Puts m at index 0..markerCount() exactly as given; later markers move up one index.
    void insert(int index, const Marker &m);
    // Appends the markers exactly as given, as far as the store has room.
    void appendAll(const std::vector<Marker> &markers);
    // Removes the marker with the highest index, if any.
    void removeLast();
    // Removes the marker at index 0..markerCount() - 1; later markers move down one index.
    void removeAt(int index);
    // Removes every marker after the first count.
    void truncate(int count);
    // Removes every marker and reports a count of 0 for every class.
    void clear();
    // Replaces every marker by these (at most MaxMarkers of them) and returns the old ones.
    std::vector<Marker> replaceAll(std::vector<Marker> markers);
    // Gives every marker, and the next one, this size; each keeps its centre.
    void resize(std::int32_t size);
    // Puts the marker's square at (left, top); class, size and index stay.
    void move(int index, std::int32_t left, std::int32_t top);
    // Gives the marker at index 0..markerCount() - 1 class c.
    void setClass(int index, MarkerClass c);
    // Reports the count of every class, changed or not.
    void reportCounts();

private:
    // Every search passes over all markers, so the test is two range checks on the corner without
    // a branch (markers lie at random, a branch would mispredict): a square meets the area when its
    // corner lies within size - 1 left of or above it, and not beyond it.
    struct Meets {
        std::int64_t minLeft, minTop;
        std::uint64_t leftRange, topRange;
        bool operator()(const Marker &m) const
        {
            const bool inX = std::uint64_t(m.left - minLeft) <= leftRange;
            const bool inY = std::uint64_t(m.top - minTop) <= topRange;
            return inX & inY;
        }
    };
    std::optional<Meets> meeting(const QRect &area) const;

    void reportCount(MarkerClass c);
    void reportChangedCounts(const std::array<std::uint16_t, MarkerClassCount> &before);
    void changed(const QRect &area);
    void recount();

    std::vector<Marker> m_markers;
    std::array<std::uint16_t, MarkerClassCount> m_counts{};
    std::int32_t m_size = InitialMarkerSize;
    MarkerClass m_currentClass = MarkerClass::R;
    MarkerStoreObserver *m_observer = nullptr;
};

template <typename Fn>
void MarkerStore::forEachMarkerMeeting(const QRect &area, Fn &&fn) const
{
    const std::optional<Meets> meets = meeting(area);
    if (!meets)
        return;
    for (size_t i = 0; i < m_markers.size(); ++i)
        if ((*meets)(m_markers[i]))
            fn(int(i), m_markers[i]);
}

template <typename Accept>
std::optional<int> MarkerStore::lastMarkerMeeting(const QRect &area, Accept &&accept) const
{
    const std::optional<Meets> meets = meeting(area);
    if (!meets)
        return std::nullopt;
    for (size_t i = m_markers.size(); i > 0; --i)
        if ((*meets)(m_markers[i - 1]) && accept(int(i - 1), m_markers[i - 1]))
            return int(i - 1);
    return std::nullopt;
}

} // namespace spotra
