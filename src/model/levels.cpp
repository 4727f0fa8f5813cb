/*
 * Turns picture samples of 8 or 16 bits a channel into the 8-bit RGB that is shown. Levels (a
 * black point, a white point and a gamma) are worked out once into a table with one byte per
 * possible sample value, so showing a pixel costs only lookups. The levels may come from a
 * histogram, either its occupied range or a range with a small share clipped at both ends. Each
 * routine that reads pixels branches on the format: 16-bit grey, 16-bit colour with a fourth
 * unused word, and anything else as three bytes a pixel. The table must be built for the maximum
 * of the samples it is used on, since lookups are not bounds-checked.
 */
#include "model/levels.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace spotra {

namespace {
bool isWide(const QImage &samples)
{
    return samples.format() == QImage::Format_Grayscale16 || samples.format() == QImage::Format_RGBX64;
}
} // namespace

int sampleMaximum(const QImage &samples)
{
    return isWide(samples) ? 65535 : 255;
}

// With a maximum of 255 the table made from these maps each value to itself; with 65535 it scales
// down, 32768 becoming 128.
Levels identityLevels(int maximum)
{
    return {0, maximum, 1.0};
}

// Black is held first, to at most maximum - 1, so that white always has room above it. For maximum
// 255, black 300 and white 10 become 254 and 255. The result has black < white, which the table's
// division by their difference relies on.
Levels clampedLevels(Levels l, int maximum)
{
    l.black = std::clamp(l.black, 0, maximum - 1);
    l.white = std::clamp(l.white, l.black + 1, maximum);
    // std::clamp would let a NaN through, so a gamma that is not finite becomes 1.
    l.gamma = std::isfinite(l.gamma) ? std::clamp(l.gamma, MinGamma, MaxGamma) : 1.0;
    return l;
}

// The counts lie channel after channel: value v of channel c is at c * (maximum + 1) + v. Grey
// samples have one channel, others three.
Histogram histogramOf(const QImage &samples)
{
    Histogram h;
    h.maximum = sampleMaximum(samples);
    const bool grey = samples.format() == QImage::Format_Grayscale16;
    h.channels = grey ? 1 : 3;
    const size_t bins = size_t(h.maximum + 1);
    h.counts.assign(size_t(h.channels) * bins, 0);
    std::uint64_t *c0 = h.counts.data();
    std::uint64_t *c1 = grey ? c0 : c0 + bins;
    std::uint64_t *c2 = grey ? c0 : c0 + 2 * bins;
    const int w = samples.width();
    for (int y = 0; y < samples.height(); ++y) {
        const uchar *line = samples.constScanLine(y);
        switch (samples.format()) {
        case QImage::Format_Grayscale16: {
            const auto *s = reinterpret_cast<const std::uint16_t *>(line);
            for (int x = 0; x < w; ++x)
                ++c0[s[x]];
            break;
        }
        case QImage::Format_RGBX64: {
            const auto *s = reinterpret_cast<const std::uint16_t *>(line);
            // Steps four words a pixel but counts three; the fourth carries no colour.
            for (int x = 0; x < w; ++x, s += 4) {
                ++c0[s[0]];
                ++c1[s[1]];
                ++c2[s[2]];
            }
            break;
        }
        default:
            for (int x = 0; x < w; ++x, line += 3) {
                ++c0[line[0]];
                ++c1[line[1]];
                ++c2[line[2]];
            }
            break;
        }
    }
    return h;
}

SampleRange occupiedRange(const Histogram &h)
{
    // Counts too short for the stated channels, or all zero, give the full range instead of
    // reading past the end.
    const size_t bins = size_t(h.maximum) + 1;
    if (h.channels < 1 || h.counts.size() < bins * size_t(h.channels))
        return {0, h.maximum};
    auto counted = [&](int value) {
        for (int c = 0; c < h.channels; ++c)
            if (h.counts[size_t(c) * bins + size_t(value)] != 0)
                return true;
        return false;
    };
    int low = 0;
    while (low <= h.maximum && !counted(low))
        ++low;
    if (low > h.maximum)
        return {0, h.maximum};
    int high = h.maximum;
    // Needs no lower bound: low is known to be counted, so the search stops there at the latest.
    while (!counted(high))
        --high;
    // Keeps the range at least one wide: for 8-bit samples, all 0 gives 0 to 1 and all 255 gives
    // 254 to 255.
    if (high == low) { // one value everywhere: it and its neighbour
        if (high < h.maximum)
            ++high;
        else
            --low;
    }
    return {low, high};
}

Levels autoLevels(const Histogram &h)
{
    const size_t bins = size_t(h.maximum) + 1;
    if (h.channels < 1 || h.counts.size() < bins * size_t(h.channels))
        return identityLevels(h.maximum);
    // The channels are pooled so that one pair of levels serves all three.
    std::vector<std::uint64_t> all(h.counts.begin(), h.counts.begin() + std::ptrdiff_t(bins));
    for (int c = 1; c < h.channels; ++c) {
        const std::uint64_t *channel = h.counts.data() + size_t(c) * bins;
        for (size_t v = 0; v < bins; ++v)
            all[v] += channel[v];
    }
    std::uint64_t total = 0;
    for (const std::uint64_t n : all)
        total += n;
    if (total == 0)
        return identityLevels(h.maximum);
    // Rounded down, so a small picture may clip nothing, and black is then its lowest occupied
    // value. With a clip of 10, six samples at 0 and five at 1, the running sums are 6 and 11, so
    // black is 1.
    const auto clip = std::uint64_t(std::floor(double(total) * AutoClipFraction));
    // Black: the first value at which more than the clipped share has been passed; white the same
    // from the top.
    int black = 0;
    for (std::uint64_t seen = 0; black < h.maximum; ++black) {
        seen += all[size_t(black)];
        if (seen > clip)
            break;
    }
    int white = h.maximum;
    for (std::uint64_t seen = 0; white > 0; --white) {
        seen += all[size_t(white)];
        if (seen > clip)
            break;
    }
    Levels l{black, white, 1.0};
    if (l.white <= l.black) { // one value (nearly) everywhere: show it in the middle of a narrow range
        l.black = std::max(0, std::min(black, h.maximum - 1));
        l.white = l.black + 1;
    }
    return clampedLevels(l, h.maximum);
}

std::vector<uchar> levelsTable(const Levels &levels, int maximum, bool inverted)
{
    const Levels l = clampedLevels(levels, maximum);
    std::vector<uchar> table(size_t(maximum + 1));
    uchar *t = table.data();
    // Below the black point black, from the white point on white; only the values between are
    // worked out, each to the nearest step.
    std::memset(t, 0, size_t(l.black) + 1);
    std::memset(t + l.white, 255, size_t(maximum - l.white) + 1);
    const std::int64_t span = l.white - l.black;
    // With black 50 and white 60, value 55 gives (2 * 255 * 5 + 10) / 20 = 128, which is 127.5
    // rounded up.
    if (l.gamma == 1.0) {
        // (v - black) * 255 / span, rounded half up, in whole numbers: the same as rounding the
        // quotient, which lies at least 1 / (2 span) from every half-way point it does not hit.
        for (std::int64_t d = 1; d < span; ++d)
            t[l.black + d] = uchar((2 * 255 * d + span) / (2 * span));
    } else {
        // A gamma above 1 lightens the middle: at gamma 2, a quarter of the way up gives 255 *
        // 0.5, stored as 128.
        const double power = 1.0 / l.gamma;
        for (std::int64_t d = 1; d < span; ++d)
            t[l.black + d] = uchar(std::lround(255.0 * std::pow(double(d) / double(span), power)));
    }
    // Inverting comes last, on the shown values, so samples at or below the black point turn
    // white.
    if (inverted)
        for (uchar &v : table)
            v = uchar(255 - v);
    return table;
}

namespace {

// Rows top..bottom of the area's columns x0 .. x0 + w - 1, shown through the table.
void showRows(const QImage &samples, const uchar *t, int x0, int w, int top, int bottom, QImage &shown)
{
    static_assert(std::endian::native == std::endian::little, "the grey rows are written as little-endian words");
    for (int y = top; y <= bottom; ++y) {
        uchar *out = shown.scanLine(y) + 3 * std::ptrdiff_t(x0);
        const uchar *line = samples.constScanLine(y);
        switch (samples.format()) {
        case QImage::Format_Grayscale16: {
            const auto *s = reinterpret_cast<const std::uint16_t *>(line) + x0;
            int x = 0;
            // Four pixels, twelve bytes, in two stores.
            for (; x + 4 <= w; x += 4, out += 12) {
                // Multiplying by 0x010101 repeats the grey byte three times, 0x80 becoming
                // 0x808080: one RGB pixel in 24 bits.
                const std::uint64_t a = t[s[x]] * 0x010101ull, b = t[s[x + 1]] * 0x010101ull;
                const std::uint64_t c = t[s[x + 2]] * 0x010101ull, d = t[s[x + 3]] * 0x010101ull;
                // c straddles the two words: the shift by 48 keeps its low two bytes here, and its
                // third becomes the lowest byte of high, with d above it.
                const std::uint64_t low = a | b << 24 | c << 48;
                const auto high = std::uint32_t(c >> 16 | d << 8);
                // memcpy because out moves in steps of three bytes and need not be aligned for a
                // wider store.
                std::memcpy(out, &low, 8);
                std::memcpy(out + 8, &high, 4);
            }
            // The up to three pixels left when the width is no multiple of four.
            for (; x < w; ++x, out += 3)
                out[0] = out[1] = out[2] = t[s[x]];
            break;
        }
        case QImage::Format_RGBX64: {
            const auto *s = reinterpret_cast<const std::uint16_t *>(line) + 4 * std::ptrdiff_t(x0);
            for (int x = 0; x < w; ++x, out += 3, s += 4) {
                out[0] = t[s[0]];
                out[1] = t[s[1]];
                out[2] = t[s[2]];
            }
            break;
        }
        default: {
            const uchar *s = line + 3 * std::ptrdiff_t(x0);
            // All channels share one table, so the row is handled as 3 * w single bytes.
            for (int i = 0; i < 3 * w; ++i)
                out[i] = t[s[i]];
            break;
        }
        }
    }
}

// Below this many pixels a thread costs more than it saves.
constexpr qint64 PixelsForThreads = qint64(1) << 20;

} // namespace

// The area must lie inside both images, and shown must have three bytes a pixel. Pixels outside
// the area are left as they are.
void showSamples(const QImage &samples, const std::vector<uchar> &table, const QRect &area, QImage &shown)
{
    if (area.isEmpty())
        return;
    // No more threads than rows, and at most 8. An area of 1000 by 1000 is still below the
    // threshold and runs as one part.
    const int threads = qint64(area.width()) * area.height() < PixelsForThreads
                            ? 1
                            : std::clamp(workerLimit(), 1, std::min(area.height(), 8));
    shown.bits(); // a shared raster is copied here, once, not by the threads below
    // One run of rows a thread.
    const int rowsEach = (area.height() + threads - 1) / threads;
    // Each part writes its own rows only, so the threads need no lock.
    parallelFor(threads, threads, [&](int, int part) {
        const int top = area.top() + part * rowsEach;
        // Rounding up can leave the last parts without rows: 10 rows in 8 parts are 2 each, so
        // parts 5 to 7 start past the bottom and do nothing.
        const int bottom = std::min(area.bottom(), top + rowsEach - 1);
        if (top <= bottom)
            showRows(samples, table.data(), area.left(), area.width(), top, bottom, shown);
    });
}

// Writes n packed RGB pixels from row y, one for each entry of columns, which may repeat or skip
// columns. The caller provides 3 * n bytes at rgb and columns inside the picture.
void showSampleColumns(const QImage &samples, const std::vector<uchar> &table, int y, const int *columns, int n,
                       uchar *rgb)
{
    const uchar *line = samples.constScanLine(y);
    const uchar *t = table.data();
    switch (samples.format()) {
    case QImage::Format_Grayscale16: {
        const auto *s = reinterpret_cast<const std::uint16_t *>(line);
        for (int i = 0; i < n; ++i, rgb += 3)
            rgb[0] = rgb[1] = rgb[2] = t[s[columns[i]]];
        break;
    }
    case QImage::Format_RGBX64: {
        const auto *s = reinterpret_cast<const std::uint16_t *>(line);
        for (int i = 0; i < n; ++i, rgb += 3) {
            const std::uint16_t *p = s + 4 * std::ptrdiff_t(columns[i]);
            rgb[0] = t[p[0]];
            rgb[1] = t[p[1]];
            rgb[2] = t[p[2]];
        }
        break;
    }
    default:
        for (int i = 0; i < n; ++i, rgb += 3) {
            const uchar *p = line + 3 * std::ptrdiff_t(columns[i]);
            rgb[0] = t[p[0]];
            rgb[1] = t[p[1]];
            rgb[2] = t[p[2]];
        }
        break;
    }
}

// The raw sample values, not passed through any levels; grey is given three times so that callers
// need not tell the formats apart. The position must be inside the picture.
std::array<int, 3> samplesAt(const QImage &samples, int x, int y)
{
    const uchar *line = samples.constScanLine(y);
    switch (samples.format()) {
    case QImage::Format_Grayscale16: {
        const int v = reinterpret_cast<const std::uint16_t *>(line)[x];
        return {v, v, v};
    }
    case QImage::Format_RGBX64: {
        const auto *p = reinterpret_cast<const std::uint16_t *>(line) + 4 * std::ptrdiff_t(x);
        return {p[0], p[1], p[2]};
    }
    default: {
        const uchar *p = line + 3 * std::ptrdiff_t(x);
        return {p[0], p[1], p[2]};
    }
    }
}

} // namespace spotra
