#include "model/zoom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace spotra {

namespace {

constexpr std::int64_t Unit = 1 << 16;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    return -floorDiv(-a, b);
}

int toInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

Zoom::Zoom(int step) : m_step(std::clamp(step, MinStep, MaxStep))
{
    // An exact ratio of integers, so that the two mappings below are exact inverses of each
    // other and step 0 is exactly 1.
    const int whole = m_step >= 0 ? m_step / 4 : -((-m_step + 3) / 4);
    const int quarter = m_step - 4 * whole;
    const std::int64_t fraction = std::llround(std::exp2(quarter / 4.0) * double(Unit));
    m_num = whole >= 0 ? fraction << whole : fraction;
    m_den = whole >= 0 ? Unit : Unit << -whole;
}

QString Zoom::percentText() const
{
    const double percent = factor() * 100.0;
    if (percent < 10.0)
        return QString::number(percent, 'f', 1) + QLatin1Char('%');
    return QString::number(std::llround(percent)) + QLatin1Char('%');
}

std::int64_t Zoom::toPicture(std::int64_t screen) const
{
    // The picture position under the centre of the screen pixel, (screen + 1/2) / factor.
    return floorDiv((2 * screen + 1) * m_den, 2 * m_num);
}

std::int64_t Zoom::toScreen(std::int64_t p) const
{
    // The least screen position s with toPicture(s) >= p.
    return ceilDiv(2 * p * m_num - m_den, 2 * m_den);
}

QPoint Zoom::toPicture(QPoint screen) const
{
    return QPoint(toInt(toPicture(std::int64_t(screen.x()))), toInt(toPicture(std::int64_t(screen.y()))));
}

QPoint Zoom::toScreen(QPoint picture) const
{
    return QPoint(toInt(toScreen(std::int64_t(picture.x()))), toInt(toScreen(std::int64_t(picture.y()))));
}

QRect Zoom::toScreen(const QRect &area) const
{
    if (area.isEmpty())
        return {};
    const std::int64_t x0 = toScreen(std::int64_t(area.left())), x1 = toScreen(std::int64_t(area.right()) + 1);
    const std::int64_t y0 = toScreen(std::int64_t(area.top())), y1 = toScreen(std::int64_t(area.bottom()) + 1);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(QPoint(toInt(x0), toInt(y0)), QPoint(toInt(x1 - 1), toInt(y1 - 1)));
}

QRect Zoom::toPicture(const QRect &area) const
{
    if (area.isEmpty())
        return {};
    return QRect(toPicture(area.topLeft()), toPicture(area.bottomRight()));
}

QSize Zoom::toScreen(QSize size) const
{
    return QSize(toInt(toScreen(std::int64_t(size.width()))), toInt(toScreen(std::int64_t(size.height()))));
}

QRect Zoom::markerSquare(std::int32_t left, std::int32_t top, std::int32_t size) const
{
    if (size <= 0)
        return {};
    if (m_step == 0)
        return QRect(left, top, size, size);
    std::int64_t side = (2 * std::int64_t(size) * m_num + m_den) / (2 * m_den);
    std::int64_t x = toScreen(std::int64_t(left));
    std::int64_t y = toScreen(std::int64_t(top));
    const std::int64_t least = std::min<std::int64_t>(size, MinMarkerSide);
    if (side < least) {
        x += side / 2 - least / 2;
        y += side / 2 - least / 2;
        side = least;
    }
    const std::int64_t limit = std::numeric_limits<int>::max();
    if (x > limit || y > limit || x + side - 1 < -limit || y + side - 1 < -limit)
        return {};
    return QRect(QPoint(toInt(x), toInt(y)), QPoint(toInt(x + side - 1), toInt(y + side - 1)));
}

QRect Zoom::markerArea(const QRect &area) const
{
    if (area.isEmpty())
        return {};
    if (m_step == 0)
        return area;
    const std::int64_t x0 = toScreen(std::int64_t(area.left())), x1 = toScreen(std::int64_t(area.right()) + 1);
    const std::int64_t y0 = toScreen(std::int64_t(area.top())), y1 = toScreen(std::int64_t(area.bottom()) + 1);
    // A marker's square starts at its picture place and is rounded to the nearest screen pixel,
    // or grown to the least side about its centre.
    const std::int64_t grow = MinMarkerSide + 1;
    return QRect(QPoint(toInt(x0 - grow), toInt(y0 - grow)), QPoint(toInt(x1 + grow), toInt(y1 + grow)));
}

QRect Zoom::pictureAreaReaching(const QRect &screenArea) const
{
    if (m_step == 0 || screenArea.isEmpty())
        return screenArea;
    // A figure is its square rounded to screen pixels, or grown to the least side about its centre.
    auto grown = [](const QRect &r, int by) {
        auto at = [](int v, int d) { return toInt(std::int64_t(v) + d); };
        return QRect(QPoint(at(r.left(), -by), at(r.top(), -by)), QPoint(at(r.right(), by), at(r.bottom(), by)));
    };
    return grown(toPicture(grown(screenArea, 2 * MinMarkerSide)), 1);
}

Zoom Zoom::ofRatio(std::int64_t screen, std::int64_t picture)
{
    // The terms are kept small enough that every product of the mappings stays in 64 bits.
    constexpr std::int64_t Largest = std::int64_t(1) << 30;
    screen = std::clamp<std::int64_t>(screen, 1, Largest);
    picture = std::clamp<std::int64_t>(picture, 1, Largest);
    const std::int64_t common = std::gcd(screen, picture);
    screen /= common;
    picture /= common;
    // The greatest step at or below the ratio.
    auto below = [&](const Zoom &z) { return z.m_num * picture <= screen * z.m_den; };
    if (!below(Zoom(MinStep)))
        return Zoom(MinStep);
    int step = MinStep;
    while (step < MaxStep && below(Zoom(step + 1)))
        ++step;
    Zoom zoom(step);
    if (step == MaxStep || zoom.m_num * picture == screen * zoom.m_den)
        return zoom;
    zoom.m_num = screen;
    zoom.m_den = picture;
    zoom.m_betweenSteps = true;
    return zoom;
}

Zoom Zoom::toFit(QSize picture, QSize viewport)
{
    const std::int64_t pw = std::max(1, picture.width()), ph = std::max(1, picture.height());
    const std::int64_t vw = std::max(1, viewport.width()), vh = std::max(1, viewport.height());
    // The limiting side is the one with the smaller ratio of viewport to picture.
    return vw * ph <= vh * pw ? ofRatio(vw, pw) : ofRatio(vh, ph);
}

Zoom Zoom::forOpenedPicture(const Zoom &zoom, QSize shown, QSize opened)
{
    return shown == opened ? zoom : Zoom();
}

QPoint Zoom::anchoredScroll(const Zoom &from, const Zoom &to, QPoint scroll, QPoint anchor)
{
    // The point under the anchor's pixel centre, in picture units, goes under the anchor again;
    // where the picture pixel holding it is still shown, the anchor stays on that pixel.
    auto axis = [&](int s, int a) {
        const std::int64_t column = std::int64_t(s) + a;
        const double picture = (double(column) + 0.5) * double(from.m_den) / double(from.m_num);
        std::int64_t next = std::int64_t(std::floor(picture * double(to.m_num) / double(to.m_den)));
        const std::int64_t pixel = from.toPicture(column);
        const std::int64_t first = to.toScreen(pixel), end = to.toScreen(pixel + 1);
        if (first < end)
            next = std::clamp(next, first, end - 1);
        return toInt(next - a);
    };
    return QPoint(axis(scroll.x(), anchor.x()), axis(scroll.y(), anchor.y()));
}

} // namespace spotra
