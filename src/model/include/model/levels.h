#pragma once

#include <QImage>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

namespace spotra {

// How a picture's samples are shown: a sample at or below black shows black, at or above white
// shows white, and between them the fraction f of the way shows as f^(1 / gamma) of full
// brightness (a gamma above 1 lightens the middle tones). The points are on the samples' own
// scale (0..255 or 0..65535).
struct Levels {
    int black = 0;
    int white = 255;
    double gamma = 1.0;

    bool operator==(const Levels &) const = default;
};

// The highest sample value of a picture's samples: 65535 for the 16-bit formats, else 255.
int sampleMaximum(const QImage &samples);

// Black 0, white the highest value, gamma 1: the samples shown as they are (scaled to 8 bits).
Levels identityLevels(int maximum);

// Levels kept within the scale: 0 <= black < white <= maximum, gamma within [MinGamma, MaxGamma].
inline constexpr double MinGamma = 0.1;
inline constexpr double MaxGamma = 10.0;
Levels clampedLevels(Levels levels, int maximum);

// How many samples of each value each channel has: one channel for grey samples, three for colour.
struct Histogram {
    int maximum = 255;
    int channels = 1;
    std::vector<std::uint64_t> counts; // channels * (maximum + 1), channel after channel

    std::uint64_t count(int channel, int value) const { return counts[size_t(channel) * size_t(maximum + 1) + size_t(value)]; }
};
Histogram histogramOf(const QImage &samples);

// The values a histogram's samples take, every channel together: the lowest and the highest
// counted, widened to two values where all samples have one (low < high always, within
// 0..maximum). A histogram without samples spans the whole scale.
struct SampleRange {
    int low = 0;
    int high = 255;

    bool operator==(const SampleRange &) const = default;
};
SampleRange occupiedRange(const Histogram &histogram);

// The fraction of the samples Auto levels leaves below black and above white.
inline constexpr double AutoClipFraction = 0.0035;

// The levels that show black for the lowest 0.35 % of all samples (every channel together) and
// white for the highest 0.35 %, gamma 1.
Levels autoLevels(const Histogram &histogram);

// The shown value (0..255) of each sample value 0..maximum under the levels, inverted when asked.
std::vector<uchar> levelsTable(const Levels &levels, int maximum, bool inverted);

// Writes the rows of area of the samples, shown through table, into the same rows of shown
// (Format_RGB888, the samples' size).
void showSamples(const QImage &samples, const std::vector<uchar> &table, const QRect &area, QImage &shown);

// The same for target pixels: row y of the samples, columns columns[0..n), into 24-bit RGB pixels.
void showSampleColumns(const QImage &samples, const std::vector<uchar> &table, int y, const int *columns, int n,
                       uchar *rgb);

// The samples of a pixel (grey gives three equal values).
std::array<int, 3> samplesAt(const QImage &samples, int x, int y);

} // namespace spotra
