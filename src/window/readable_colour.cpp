#include "window/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace spotra {

namespace {

// The least contrast the guidelines ask of large text and of controls.
constexpr double ReadableContrast = 3.0;

double channelLuminance(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channelLuminance(c.redF()) + 0.7152 * channelLuminance(c.greenF())
           + 0.0722 * channelLuminance(c.blueF());
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto mix = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &text, const QColor &background)
{
    if (contrastRatio(text, background) >= ReadableContrast)
        return text;
    // Towards white on a dark background, towards black on a light one, in small steps, so the
    // class's hue stays as far as it can.
    const QColor goal = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(text, goal, step / 20.0);
        if (contrastRatio(candidate, background) >= ReadableContrast)
            return candidate;
    }
    return goal;
}

} // namespace spotra
