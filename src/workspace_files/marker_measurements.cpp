/*
 * Measures the pixels under each marker's figure and writes the results as CSV. The channels are
 * settled first, by measuredChannels(), because both the header and the number of cells in a
 * record follow from them. The records are then made in blocks on worker threads: a figure is
 * walked span by span, sums and sums of squares are gathered per channel, and mean and standard
 * deviation are derived from those. For a study, each picture is measured on its own and the
 * tables are joined afterwards, with empty cells where a picture lacks a channel another one has.
 */
#include "workspace_files/marker_measurements.h"

#include "core/parallel_for.h"
#include "model/marker_figure.h"
#include "workspace_files/csv_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace spotra {

namespace {

// Stops at the first pixel whose three bytes differ, so only a grey picture is scanned to its end.
// The pixels must be three bytes wide. Each row is fetched anew because QImage pads rows to a
// multiple of four bytes. An image without pixels counts as grey.
bool channelsAgree(const QImage &rgb888)
{
    for (int y = 0; y < rgb888.height(); ++y) {
        const uchar *row = rgb888.constScanLine(y);
        for (int x = 0; x < rgb888.width(); ++x, row += 3)
            if (row[0] != row[1] || row[1] != row[2])
                return false;
    }
    return true;
}

// The samples' layout: values per pixel in a row, their width, and which of them are measured.
struct Layout {
    int stride = 3;       // values per pixel
    bool wide = false;    // 16-bit values
    int channels = 3;     // measured: the first channels values of a pixel
};

// The stride comes from the format and the measured channels from the caller, so a grey picture
// held as RGB888 gets stride 3 and one channel: only the first byte of each pixel is read.
// channelCount has to be 1 or 3, since addSpan() reads three values whenever it is not 1.
Layout layoutOf(const QImage &samples, int channelCount)
{
    switch (samples.format()) {
    case QImage::Format_Grayscale16:
        return {.stride = 1, .wide = true, .channels = 1};
    case QImage::Format_RGBX64:
        return {.stride = 4, .wide = true, .channels = channelCount};
    default:
        return {.stride = 3, .wide = false, .channels = channelCount};
    }
}

// A squared 16-bit value stays below 2^32, so squares has room for 2^32 pixels before it could
// overflow.
struct Sums {
    std::uint64_t sum = 0;
    std::uint64_t squares = 0;
};

// Adds the span's values x0..x1 of one row to the sums, each pixel's measured channels at once.
template <typename Sample>
void addSpan(const Sample *row, std::int64_t x0, std::int64_t x1, const Layout &layout, std::array<Sums, 3> &sums)
{
    // Both ends of the span are included, hence the + 1 below. With stride 3, x0 = 2 and x1 = 4,
    // the values from index 6 up to but not including 15 are visited, which is three pixels.
    const Sample *p = row + x0 * layout.stride;
    const Sample *const end = row + (x1 + 1) * layout.stride;
    if (layout.channels == 1) {
        std::uint64_t sum = 0, squares = 0;
        for (; p < end; p += layout.stride) {
            const std::uint64_t v = p[0];
            sum += v;
            squares += v * v;
        }
        sums[0].sum += sum;
        sums[0].squares += squares;
        return;
    }
    std::uint64_t s0 = 0, s1 = 0, s2 = 0, q0 = 0, q1 = 0, q2 = 0;
    for (; p < end; p += layout.stride) {
        const std::uint64_t a = p[0], b = p[1], c = p[2];
        s0 += a;
        s1 += b;
        s2 += c;
        q0 += a * a;
        q1 += b * b;
        q2 += c * c;
    }
    sums[0].sum += s0;
    sums[1].sum += s1;
    sums[2].sum += s2;
    sums[0].squares += q0;
    sums[1].squares += q1;
    sums[2].squares += q2;
}

} // namespace

QStringList measuredChannels(const QImage &samples)
{
    const QStringList colour{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
    switch (samples.format()) {
    case QImage::Format_Grayscale16:
        return {QStringLiteral("grey")};
    case QImage::Format_RGBX64:
        return colour;
    default:
        return channelsAgree(samples) ? QStringList{QStringLiteral("grey")} : colour;
    }
}

// The order here must match the one in which markerMeasurementsRecords() writes its cells: the
// value at the centre, then mean, then standard deviation for each channel.
QByteArray markerMeasurementsHeader(const QStringList &channels)
{
    QList<QByteArray> fields{"class", "name", "x", "y", "pixels"};
    for (const QString &c : channels) {
        const QByteArray name = c.toUtf8();
        fields << name << name + "_mean" << name + "_sd";
    }
    return csvRecord(fields);
}

// channels must be what measuredChannels() gives for these samples, as its length decides how many
// values are read per pixel. A lead that isn't empty becomes the first field exactly as given, so
// it has to be escaped for CSV already.
QByteArray markerMeasurementsRecords(const QImage &samples, const QStringList &channels,
                                     const std::vector<MarkerCentre> &markers, std::int32_t size,
                                     const ClassNames &names, const QByteArray &lead)
{
    const Layout layout = layoutOf(samples, int(channels.size()));
    const QRect picture(QPoint(0, 0), samples.size());
    std::array<QByteArray, MarkerClassCount> classFields;
    for (MarkerClass c : AllMarkerClasses)
        classFields[size_t(classIndex(c))] = QByteArray(1, classLetter(c)) + ',' + csvTextField(names.name(c));

    // Markers in blocks on the worker pool, each block's records in a text of its own.
    constexpr std::size_t Block = 1024;
    // Rounded up, so 1025 markers make two blocks and no markers make none.
    const std::size_t blocks = (markers.size() + Block - 1) / Block;
    std::vector<QByteArray> texts(blocks);
    // Each call writes only to the text of its own block, so no lock is needed, and joining the
    // texts by index keeps the markers' order whichever block finishes first.
    parallelFor(int(blocks), workerLimit(), [&](int, int b) {
        QByteArray &text = texts[size_t(b)];
        const std::size_t end = std::min(markers.size(), (size_t(b) + 1) * Block);
        for (std::size_t k = size_t(b) * Block; k < end; ++k) {
            const MarkerCentre &m = markers[k];
            std::array<Sums, 3> sums{};
            std::int64_t pixels = 0;
            const std::int32_t half = size / 2;
            // Taken in 64 bits, because a centre near the lower end of the 32-bit range would
            // overflow. For size 5, half is 2 and a centre at 10 gives a left edge of 8.
            const std::int64_t left = std::int64_t(m.x) - half, top = std::int64_t(m.y) - half;
            // A figure whose corner does not fit in 32 bits is not walked. Its record is still
            // written, with a pixel count of 0.
            if (left >= std::numeric_limits<std::int32_t>::min() && top >= std::numeric_limits<std::int32_t>::min())
                forEachFigureSpan(std::int32_t(left), std::int32_t(top), size, picture,
                                  [&](std::int64_t y, std::int64_t x0, std::int64_t x1, FigurePart) {
                                      pixels += x1 - x0 + 1;
                                      const uchar *row = samples.constScanLine(int(y));
                                      if (layout.wide)
                                          addSpan(reinterpret_cast<const quint16 *>(row), x0, x1, layout, sums);
                                      else
                                          addSpan(row, x0, x1, layout, sums);
                                  });
            // The record is written straight into the text, numbers by std::to_chars: the same
            // fields csvRecord() would join, at a fraction of the cost for 65535 records.
            char number[64];
            const auto whole = [&](std::int64_t v) {
                text.append(number, std::to_chars(number, number + sizeof number, v).ptr - number);
            };
            const auto fixed = [&](double v) {
                text.append(number,
                            std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, 3).ptr - number);
            };
            if (!lead.isEmpty())
                text += lead + ',';
            text += classFields[size_t(classIndex(m.cls))];
            text += ',';
            whole(m.x);
            text += ',';
            whole(m.y);
            text += ',';
            whole(pixels);
            // A centre can lie outside the picture while part of the figure lies inside. The
            // value's cell then stays empty, but its comma is written, so the columns don't shift.
            const bool centreInside = picture.contains(m.x, m.y);
            for (int c = 0; c < layout.channels; ++c) {
                text += ',';
                if (centreInside) {
                    const uchar *row = samples.constScanLine(m.y);
                    whole(layout.wide ? reinterpret_cast<const quint16 *>(row)[m.x * layout.stride + c]
                                      : row[m.x * layout.stride + c]);
                }
                // Two empty cells stand for mean and deviation, which would otherwise be divided
                // by zero.
                if (pixels == 0) {
                    text += ",,";
                    continue;
                }
                const Sums &s = sums[size_t(c)];
                const double mean = double(s.sum) / double(pixels);
                // n * sum of squares - sum^2, exact in 128 bits, is n^2 times the variance.
                const unsigned __int128 spread =
                    (unsigned __int128)s.squares * std::uint64_t(pixels) - (unsigned __int128)s.sum * s.sum;
                const double sd = std::sqrt(double(spread)) / double(pixels);
                text += ',';
                fixed(mean);
                text += ',';
                fixed(sd);
            }
            text += "\r\n";
        }
    });
    QByteArray all;
    qsizetype total = 0;
    for (const QByteArray &t : texts)
        total += t.size();
    all.reserve(total);
    for (const QByteArray &t : texts)
        all += t;
    return all;
}

QByteArray markerMeasurementsCsv(const QImage &samples, const std::vector<MarkerCentre> &markers, std::int32_t size,
                                 const ClassNames &names)
{
    const QStringList channels = measuredChannels(samples);
    return markerMeasurementsHeader(channels) + markerMeasurementsRecords(samples, channels, markers, size, names);
}

// The header is left out, since the final columns are known only once all pictures of the study
// are measured.
PictureMeasurements measurePicture(const QString &pictureName, const QImage &samples,
                                   const std::vector<MarkerCentre> &markers, std::int32_t size, const ClassNames &names)
{
    PictureMeasurements part;
    part.channels = measuredChannels(samples);
    part.records = markerMeasurementsRecords(samples, part.channels, markers, size, names, csvTextField(pictureName));
    return part;
}

QByteArray studyMeasurementsCsv(const std::vector<PictureMeasurements> &pictures)
{
    QStringList columns;
    // The outer loop fixes the column order whatever the order of the pictures, and the break
    // enters a channel once even if several pictures have it.
    for (const char *channel : {"grey", "red", "green", "blue"})
        for (const PictureMeasurements &p : pictures)
            if (p.channels.contains(QLatin1String(channel))) {
                columns << QLatin1String(channel);
                break;
            }
    QByteArray table = "picture," + markerMeasurementsHeader(columns);
    for (const PictureMeasurements &p : pictures) {
        if (p.channels == columns) {
            table += p.records;
            continue;
        }
        // The channels' cells are the record's last three per channel, numbers without a comma:
        // what comes before them (names may hold commas) stays as it is.
        const qsizetype cells = 3 * p.channels.size();
        for (QByteArray record : p.records.split('\n')) {
            if (record.endsWith('\r'))
                record.chop(1);
            if (record.isEmpty())
                continue;
            // Walks back over one comma per cell, starting behind the end so that an empty last
            // cell is counted too. For one channel, "p,A,n,10,20,5,7,7.000,0.000" is split at the
            // comma after the 5.
            qsizetype split = record.size();
            for (qsizetype k = 0; k < cells; ++k)
                split = record.lastIndexOf(',', split - 1);
            table += record.first(split);
            const QList<QByteArray> values = record.sliced(split + 1).split(',');
            // A grey picture in a table with all four channels fills the grey cells and gets nine
            // empty ones for the colours.
            for (const QString &column : columns) {
                const qsizetype at = p.channels.indexOf(column);
                if (at < 0)
                    table += ",,,";
                else
                    table += ',' + values[3 * at] + ',' + values[3 * at + 1] + ',' + values[3 * at + 2];
            }
            table += "\r\n";
        }
    }
    return table;
}

} // namespace spotra
