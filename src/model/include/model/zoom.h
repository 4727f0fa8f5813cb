#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

namespace spotra {

// How the picture is magnified on screen: 2 to the power step/4, from 1/32 (step -20) to 32
// (step 20), or a ratio between two steps that fits a picture to a window (toFit()). Screen and
// picture positions are whole pixels. A screen pixel shows the picture pixel under its centre; at
// step 0 the two coincide.
class Zoom {
public:
    static constexpr int MinStep = -20;
    static constexpr int MaxStep = 20;
    // No marker's square is smaller than this many screen pixels across, unless it is smaller on
    // the picture itself: its figure, one pixel less, stays 7 pixels across.
    static constexpr int MinMarkerSide = 8;

    Zoom() : Zoom(0) {}
    explicit Zoom(int step);

    // The step, or for a ratio between two steps the one below it.
    int step() const { return m_step; }
    // Whether this is a ratio between two steps, as a fit to a window may be.
    bool isBetweenSteps() const { return m_betweenSteps; }
    bool isActualSize() const { return m_step == 0 && !m_betweenSteps; }
    double factor() const { return double(m_num) / double(m_den); }
    // The next step up or down; from a ratio between two steps, the step above or below it.
    Zoom zoomedIn() const { return Zoom(m_step + 1); }
    Zoom zoomedOut() const { return m_betweenSteps ? Zoom(m_step) : Zoom(m_step - 1); }
    bool operator==(const Zoom &other) const { return m_num * other.m_den == other.m_num * m_den; }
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

    // The zoom of exactly screen screen pixels to picture picture pixels (both at least 1), held
    // between the least and the greatest step; a ratio that is a step is that step.
    static Zoom ofRatio(std::int64_t screen, std::int64_t picture);
    // The zoom at which a picture of this size fills the viewport on its limiting side: the
    // exact ratio of the two sides there, so that the picture is as wide (or as high) as the
    // viewport to the pixel, held between the least and the greatest step.
    static Zoom toFit(QSize picture, QSize viewport);
    // The zoom a newly opened picture of size opened is shown at, after one of size shown was
    // shown at zoom: the same zoom for a picture of the same size (the next picture of one
    // camera), actual size for any other.
    static Zoom forOpenedPicture(const Zoom &zoom, QSize shown, QSize opened);
    // The scroll position at zoom to that keeps the picture point under anchor (a position in
    // the viewport) where it was at zoom from with the scroll position scroll.
    static QPoint anchoredScroll(const Zoom &from, const Zoom &to, QPoint scroll, QPoint anchor);

private:
    int m_step;
    bool m_betweenSteps = false;
    std::int64_t m_num; // the factor is m_num / m_den
    std::int64_t m_den;
};

} // namespace spotra
