#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace spotra {

// How the picture is magnified on screen: 2 to the power step/4, from 1/32 (step -20) to 32
// (step 20). Screen and picture positions are whole pixels. A screen pixel shows the picture
// pixel under its centre; at step 0 the two coincide.
class Zoom {
public:
    static constexpr int MinStep = -20;
    static constexpr int MaxStep = 20;
    // No marker's square is smaller than this many screen pixels across, unless it is smaller on
    // the picture itself: its figure, one pixel less, stays 7 pixels across.
    static constexpr int MinMarkerSide = 8;

    Zoom() : Zoom(0) {}
    explicit Zoom(int step);

    int step() const { return m_step; }
    bool isActualSize() const { return m_step == 0; }
    double factor() const { return double(m_num) / double(m_den); }
    Zoom zoomedIn() const { return Zoom(m_step + 1); }
    Zoom zoomedOut() const { return Zoom(m_step - 1); }
    bool operator==(const Zoom &other) const { return m_step == other.m_step; }
    // The magnification as the user reads it, for example "400%" or "3.1%".
    QString percentText() const;

    // The picture column (or row) shown by a screen column (or row).
    std::int64_t toPicture(std::int64_t screen) const;
    QPoint toPicture(QPoint screen) const;
    // The first screen column (or row) that shows picture column (or row) p or one beyond it.
    std::int64_t toScreen(std::int64_t p) const;
    QPoint toScreen(QPoint picture) const;
    // The screen pixels that show the picture pixels of area (may be empty when zoomed out).
    QRect toScreen(const QRect &area) const;
    // The picture pixels that the screen pixels of area show.
    QRect toPicture(const QRect &area) const;
    // The screen size of a picture (or any extent from the origin) of this size.
    QSize toScreen(QSize size) const;

    // The square a marker's figure fills on screen: at the marker's place, its side the
    // picture size times the zoom, but at least MinMarkerSide (or the picture size, if smaller),
    // grown about its centre. Null for a size of 0 or less.
    QRect markerSquare(std::int32_t left, std::int32_t top, std::int32_t size) const;
    // The screen area that any marker figure whose square lies within area (picture
    // coordinates) can cover.
    QRect markerArea(const QRect &area) const;
    // The picture area that the square of every marker whose figure reaches the screen area
    // meets (it may hold more); at actual size the area itself.
    QRect pictureAreaReaching(const QRect &screenArea) const;

    // The largest zoom at which a picture of this size fits into the viewport; the smallest
    // zoom when none does.
    static Zoom toFit(QSize picture, QSize viewport);
    // The scroll position at zoom to that keeps the picture point under anchor (a position in
    // the viewport) where it was at zoom from with the scroll position scroll.
    static QPoint anchoredScroll(const Zoom &from, const Zoom &to, QPoint scroll, QPoint anchor);

private:
    int m_step;
    std::int64_t m_num; // the factor is m_num / m_den
    std::int64_t m_den;
};

} // namespace spotra
