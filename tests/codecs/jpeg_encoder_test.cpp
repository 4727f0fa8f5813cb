/*
 * These tests encode small synthetic gradients with encodeJpeg and check the resulting stream on
 * three levels: its marker segments, its exact bytes and its decoded pixels. For the first level
 * splitSegments cuts the stream at its markers, segmentsOf turns a structural fault into an empty
 * list, and withMarker picks the segments a test looks at. The expected tables are the constants
 * and functions at the top, with scaledTable bringing a quantisation table to the requested
 * quality and into file order. For the second level the bytes are compared with those of
 * referenceJpeg, and for the third the picture is read back and compared sample by sample. The
 * tests share no state, so they can run in any order.
 */
#include "codecs/jpeg_codec.h"
#include "support/encoded_pictures.h"
#include "support/reference_files.h"
#include "support/checks.h"
#include "support/saved_file_checks.h"

#include <QTest>

#include <array>
#include <cstdio>
#include <map>
#include <tuple>

#include <jerror.h>
#include <jpeglib.h>

using namespace spotra;

namespace {

// ---- The standard tables of the JPEG standard, Annex K ----

// K.1 and K.2, in natural (row by row) order.
constexpr std::array<int, 64> LuminanceQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> ChrominanceQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// One Huffman table as a DHT segment stores it. Entry i of bits is the number of codes that are i
// + 1 bits long. JPEG derives the codes from these counts and the order of the values, so
// comparing the two arrays compares the whole table.
struct Huffman {
    QByteArray bits; // 16 code counts
    // The coded symbols, shortest code first. Their number must equal the sum of the 16 counts.
    QByteArray values;
};

// Takes ints because a value such as 0xfa in a braced list of char would be a narrowing error
// where char is signed. The cast keeps the low eight bits.
QByteArray bytesOf(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// Gives the bytes 0 to n - 1, which is how the DC tables list their symbols.
QByteArray countingUp(int n)
{
    QByteArray b;
    for (int v = 0; v < n; ++v)
        b.append(char(v));
    return b;
}

// K.3: DC and AC tables for luminance and chrominance.
Huffman dcLuminance() { return {bytesOf({0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}), countingUp(12)}; }
// The counts add up to 3 + 9 * 1 = 12, matching the twelve values. An edit to one of the two lists
// has to keep this sum.
Huffman dcChrominance() { return {bytesOf({0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}), countingUp(12)}; }
Huffman acLuminance()
{
    // The counts add up to 37 + 0x7d = 37 + 125 = 162, the number of values that must follow.
    return {bytesOf({0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}),
            bytesOf({0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
                     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
                     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
                     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
                     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
                     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
                     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
                     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
                     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
                     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
                     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa})};
}
Huffman acChrominance()
{
    // Here the sum is 43 + 0x77 = 43 + 119 = 162 again, though the lengths and the order of the
    // symbols differ from luminance.
    return {bytesOf({0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}),
            bytesOf({0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
                     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
                     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
                     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
                     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
                     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
                     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
                     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
                     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
                     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
                     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa})};
}

// Natural index of each zig-zag position: along the anti-diagonals, alternating direction.
std::array<int, 64> zigzagOrder()
{
    std::array<int, 64> order{};
    int k = 0;
    // s is row plus column, the same for all cells of one anti-diagonal, and runs from 0 to 7 + 7
    // = 14.
    for (int s = 0; s <= 14; ++s) {
        // The rows this diagonal crosses inside the 8 x 8 block. For s = 10 they are 3 to 7, so
        // five cells; without the bounds the column s - row would leave the block.
        const int lo = std::max(0, s - 7), hi = std::min(s, 7);
        for (int i = 0; i <= hi - lo; ++i) {
            // Even diagonals run upwards and odd ones downwards. s = 1 gives the indices 1, 8 and
            // s = 2 gives 16, 9, 2, so the order begins 0, 1, 8, 16, 9, 2.
            const int row = s % 2 == 0 ? hi - i : lo + i;
            order[size_t(k++)] = row * 8 + (s - row);
        }
    }
    return order;
}

// A standard table scaled to quality q the way libjpeg does with baseline forced, in the
// zig-zag order of a DQT segment.
QByteArray scaledTable(const std::array<int, 64> &basic, int quality)
{
    // The scale is a percentage: quality 90 gives 200 - 180 = 20, quality 50 gives 100. The
    // quality must be at least 1, as it is a divisor below 50.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QByteArray table;
    // Adding 50 before the division by 100 rounds to nearest: 16 * 20 + 50 = 370 gives 3. The
    // clamp keeps an entry from becoming 0, as it would at quality 100 where the scale is 0, and
    // from outgrowing the one byte it is stored in.
    for (int natural : zigzagOrder())
        table.append(char(std::clamp((basic[size_t(natural)] * scale + 50) / 100, 1, 255)));
    return table;
}

// ---- Reading the marker segments of a JPEG stream ----

struct Segment {
    // The second byte of the marker only; the leading 0xFF is left out.
    int marker;
    QByteArray payload; // without the length field
};

// Splits a stream into its marker segments, SOI and EOI included; skips the entropy-coded data
// after SOS. Returns a text on the first structural fault.
QString splitSegments(const QByteArray &b, QList<Segment> &out)
{
    // Going through uchar keeps bytes above 0x7F from turning negative where char is signed, which
    // would break the comparisons with 0xFF.
    auto byte = [&](qsizetype i) { return int(uchar(b[i])); };
    // Four bytes are the least a stream can have, an SOI and an EOI.
    if (b.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return QStringLiteral("no SOI at the start");
    out.append(Segment{0xD8, {}});
    qsizetype i = 2;
    while (i + 1 < b.size()) {
        if (byte(i) != 0xFF)
            return QStringLiteral("no marker at offset %1").arg(i);
        const int marker = byte(i + 1);
        i += 2;
        // EOI carries no length field, so it has to be handled before the length is read. It also
        // has to be the very last thing in the stream.
        if (marker == 0xD9) {
            out.append(Segment{marker, {}});
            return i == b.size() ? QString() : QStringLiteral("data after EOI");
        }
        if (i + 2 > b.size())
            return QStringLiteral("cut-off segment");
        // The length is big-endian and counts its own two bytes. A stored 0x00 0x10 is 16 and
        // leaves a payload of 14 bytes.
        const int length = (byte(i) << 8) | byte(i + 1);
        // A length under 2 could not cover its own field, and a length of 0 would leave i where it
        // is. The second check keeps the payload from being silently shortened at the end of the
        // data.
        if (length < 2 || i + length > b.size())
            return QStringLiteral("bad segment length %1").arg(length);
        out.append(Segment{marker, b.mid(i + 2, length - 2)});
        i += length;
        // The skip stops with i on the 0xFF of the next marker, which is what the top of the outer
        // loop expects. If there is none, i ends on the last byte, the outer loop finishes and the
        // missing EOI is reported.
        if (marker == 0xDA) {
            // Entropy-coded data: runs up to the next marker that is neither stuffing nor RSTn.
            while (i + 1 < b.size() && !(byte(i) == 0xFF && byte(i + 1) != 0 && (byte(i + 1) < 0xD0 || byte(i + 1) > 0xD7)))
                ++i;
        }
    }
    return QStringLiteral("no EOI");
}

// On a fault the segments read so far are dropped and the reason goes to the test log. Callers
// then see an empty list, which fails their checks on emptiness or on the number of segments.
QList<Segment> segmentsOf(const QByteArray &jpeg)
{
    QList<Segment> segments;
    const QString problem = splitSegments(jpeg, segments);
    if (!problem.isEmpty())
        qWarning("%s", qPrintable(problem));
    return problem.isEmpty() ? segments : QList<Segment>();
}

// Keeps stream order and duplicates, so the size of the result tells how often a marker occurs.
QList<Segment> withMarker(const QList<Segment> &segments, int marker)
{
    QList<Segment> found;
    for (const Segment &s : segments)
        if (s.marker == marker)
            found.append(s);
    return found;
}

// Smooth colours, as in a photograph, so that a good encoder stays close to them.
QImage gradient(int w, int h, QImage::Format format = QImage::Format_RGB888)
{
    // The picture is drawn as RGB888 and converted only at the end, so that every format starts
    // from the same colours.
    QImage img(w, h, QImage::Format_RGB888);
    // Red runs from 40 to 190 across, green from 200 to 80 down, and blue from 90 to 150 along
    // both. The std::max(1, ...) divisors avoid a division by zero when a side is one pixel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + 150 * x / std::max(1, w - 1), 200 - 120 * y / std::max(1, h - 1),
                                    90 + 60 * (x + y) / std::max(1, w + h - 2)));
    return img.convertToFormat(format);
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it runs first and the test is repeated for each row it adds.
class JpegEncoderTest : public QObject {
    Q_OBJECT
private slots:
    void streamIsBaselineJfif()
    {
        // 37 x 23 is a multiple of neither 8 nor 16, so the encoder has to fill up blocks at the
        // right and bottom edges.
        const QList<Segment> segments = segmentsOf(encodeJpeg(gradient(37, 23)));
        QVERIFY(!segments.isEmpty());
        QCOMPARE(segments.first().marker, 0xD8);
        QCOMPARE(segments.last().marker, 0xD9);
        QCOMPARE(segments.at(1).marker, 0xE0); // JFIF comes first
        for (const Segment &s : segments) {
            // The list is exhaustive: a comment segment, another APPn segment or a progressive
            // frame (0xC2) would fail here.
            const bool allowed = QList<int>{0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xDA, 0xD9}.contains(s.marker);
            QVERIFY2(allowed, qPrintable(QStringLiteral("unexpected marker FF%1").arg(s.marker, 2, 16)));
        }
        QCOMPARE(withMarker(segments, 0xDD).size(), 0); // no restart interval
        QCOMPARE(withMarker(segments, 0xDA).size(), 1); // one scan
        QCOMPARE(withMarker(segments, 0xC0).size(), 1); // baseline frame
    }

    void jfifHeaderHasAspectRatioOne()
    {
        const QList<Segment> app0 = withMarker(segmentsOf(encodeJpeg(gradient(8, 8))), 0xE0);
        QCOMPARE(app0.size(), 1);
        const QByteArray p = app0.first().payload;
        // Five bytes of identifier, two of version, one of unit, four of densities and two of
        // thumbnail size make 14. A thumbnail would make the payload longer.
        QCOMPARE(p.size(), 14);
        // The explicit length is needed because the identifier ends in a zero byte, which would
        // otherwise end the literal early.
        QCOMPARE(p.left(5), QByteArray("JFIF\0", 5));
        QCOMPARE(int(p[5]), 1);                                   // version 1.x
        QCOMPARE(int(p[7]), 0);                                   // density unit: aspect ratio only
        QCOMPARE(p.mid(8, 4), QByteArray("\x00\x01\x00\x01", 4)); // densities 1 and 1
        QCOMPARE(p.mid(12, 2), QByteArray("\x00\x00", 2));        // no thumbnail
    }

    void quantisationTablesAreQuality90()
    {
        // Keyed by table id, so that it does not matter whether the encoder puts both tables into
        // one DQT segment or into two.
        std::map<int, QByteArray> tables;
        for (const Segment &s : withMarker(segmentsOf(encodeJpeg(gradient(20, 20))), 0xDB)) {
            // A table takes 65 bytes, one for precision and id and 64 entries. That stride holds
            // only for 8-bit entries, which is why the precision is checked inside the loop before
            // the table is taken.
            for (qsizetype i = 0; i < s.payload.size(); i += 65) {
                const int pq = uchar(s.payload[i]) >> 4, tq = uchar(s.payload[i]) & 15;
                QCOMPARE(pq, 0); // 8-bit entries, as baseline requires
                tables[tq] = s.payload.mid(i + 1, 64);
            }
        }
        QCOMPARE(tables.size(), size_t(2));
        QCOMPARE(tables[0], scaledTable(LuminanceQuant, 90));
        QCOMPARE(tables[1], scaledTable(ChrominanceQuant, 90));
        // Spot check of the scaling itself: 16 * 20% = 3.2 -> 3, 99 * 20% -> 20.
        QCOMPARE(int(tables[0][0]), 3);
        // Position 63 is the bottom right corner in zig-zag and in natural order alike: (99 * 20 +
        // 50) / 100 = 20.
        QCOMPARE(int(tables[1][63]), 20);
    }

    void frameIsYCbCr420()
    {
        const QList<Segment> sof = withMarker(segmentsOf(encodeJpeg(gradient(37, 23))), 0xC0);
        QCOMPARE(sof.size(), 1);
        // In order: 8 bits a sample, height 23, width 37 and three components, each with id,
        // sampling factors and quantisation table. 0x22 against 0x11 means that luminance has two
        // samples each way for one of chrominance. Height stands before width.
        const QByteArray expected = bytesOf({8, 0, 23, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
        QCOMPARE(sof.first().payload, expected);
    }

    void huffmanTablesAreTheStandardOnes_data()
    {
        QTest::addColumn<int>("key"); // class * 16 + id
        QTest::addColumn<QByteArray>("bits");
        QTest::addColumn<QByteArray>("values");
        // Class 0 is DC and class 1 AC; id 0 serves luminance and id 1 chrominance. So 0x11 is the
        // AC table of chrominance.
        const std::tuple<const char *, int, Huffman> expected[] = {{"DC luminance", 0x00, dcLuminance()},
                                                                   {"AC luminance", 0x10, acLuminance()},
                                                                   {"DC chrominance", 0x01, dcChrominance()},
                                                                   {"AC chrominance", 0x11, acChrominance()}};
        for (const auto &[name, key, table] : expected)
            QTest::newRow(name) << key << table.bits << table.values;
    }
    void huffmanTablesAreTheStandardOnes()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, bits);
        QFETCH(QByteArray, values);
        std::map<int, Huffman> tables; // by class * 16 + id
        for (const Segment &s : withMarker(segmentsOf(encodeJpeg(gradient(30, 30))), 0xC4)) {
            qsizetype i = 0;
            // One DHT segment may hold several tables, and only the sum of the counts tells where
            // the next begins. For DC luminance it is 12, so the table takes 1 + 16 + 12 = 29
            // bytes.
            while (i < s.payload.size()) {
                const int tc = uchar(s.payload[i]) >> 4, th = uchar(s.payload[i]) & 15;
                const QByteArray bits = s.payload.mid(i + 1, 16);
                int count = 0;
                for (char c : bits)
                    count += uchar(c);
                tables[tc * 16 + th] = {bits, s.payload.mid(i + 17, count)};
                i += 17 + count;
            }
        }
        // Checked before the lookups, because operator[] adds an empty table for a key that is
        // absent.
        QCOMPARE(tables.size(), size_t(4));
        QCOMPARE(tables[key].bits, bits);
        QCOMPARE(tables[key].values, values);
    }

    void scanCoversAllComponentsSequentially()
    {
        const QList<Segment> sos = withMarker(segmentsOf(encodeJpeg(gradient(16, 16))), 0xDA);
        QCOMPARE(sos.size(), 1);
        // Three components, each as an id and a byte with the DC table in the high half and the AC
        // table in the low half. The last three bytes say that the scan holds coefficients 0 to 63
        // at full precision, as a sequential scan must.
        QCOMPARE(sos.first().payload, bytesOf({3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
    }

    void decodesCloseToThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("one pixel") << QSize(1, 1);
        QTest::newRow("not a multiple of the block") << QSize(37, 23);
        QTest::newRow("wide") << QSize(300, 40);
    }
    void decodesCloseToThePicture()
    {
        QFETCH(QSize, size);
        const QImage picture = gradient(size.width(), size.height());
        const QImage decoded = readWithQt(encodeJpeg(picture), "jpeg");
        // The size has to agree before the loops below, which address both pictures with the same
        // coordinates.
        QCOMPARE(decoded.size(), size);
        qint64 total = 0;
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = decoded.pixel(x, y), e = picture.pixel(x, y);
                for (int d : {qRed(a) - qRed(e), qGreen(a) - qGreen(e), qBlue(a) - qBlue(e)}) {
                    total += std::abs(d);
                    worst = std::max(worst, std::abs(d));
                }
            }
        // The divisor is the number of samples, and starting with 3.0 makes the product a double.
        // For 300 x 40 it is 36000, so the summed difference has to stay below 72000.
        const double mean = double(total) / (3.0 * size.width() * size.height());
        // The mean catches a slight shift of the whole picture, the largest difference a single
        // bad spot that the mean would hide.
        QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
        QVERIFY2(worst <= 8, qPrintable(QString::number(worst)));
    }

    void rowFormatsGiveTheSameStream_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("RGB32") << QImage::Format_RGB32;
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("RGBX8888") << QImage::Format_RGBX8888;
    }
    void rowFormatsGiveTheSameStream()
    {
        QFETCH(QImage::Format, format);
        // Both pictures come from the same opaque RGB888 gradient, so a difference in the streams
        // can only come from how the encoder reads the rows of a format.
        const QByteArray packed = encodeJpeg(gradient(45, 17, QImage::Format_RGB888));
        QCOMPARE(encodeJpeg(gradient(45, 17, format)), packed);
    }

    // The encoder takes the rows a band at a time; the bytes must be those of libjpeg fed the
    // whole picture a row at a time, for heights inside one band, across several and not a
    // multiple of the 16-row strips.
    void bytesAreThoseOfLibjpegRowByRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QImage::Format>("format");
        // In strips of 16 rows the heights leave remainders: 17 is 16 + 1, 301 is 18 * 16 + 13,
        // 170 is 10 * 16 + 10 and 1001 is 62 * 16 + 9.
        for (const QSize size : {QSize(1, 1), QSize(45, 17), QSize(33, 301), QSize(4001, 170), QSize(700, 1001)})
            for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32}) {
                const QByteArray name = QByteArray::number(size.width()) + " x " + QByteArray::number(size.height())
                    + (format == QImage::Format_RGB888 ? ", RGB888" : ", RGB32");
                QTest::newRow(name.constData()) << size << format;
            }
    }
    void bytesAreThoseOfLibjpegRowByRow()
    {
        QFETCH(QSize, size);
        QFETCH(QImage::Format, format);
        const QImage picture = gradient(size.width(), size.height(), format);
        // The reference is given RGB888 in both cases, so the RGB32 rows also check the encoder's
        // own conversion.
        QCOMPARE(encodeJpeg(picture), referenceJpeg(picture.convertToFormat(QImage::Format_RGB888)));
    }

    void encoderFailuresCarryLibjpegNumber_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason"); // libjpeg's own words
        QTest::newRow("empty") << QImage() << int(JERR_EMPTY_IMAGE) << "Empty JPEG image (DNL not supported)";
        // One pixel beyond the limit in width but a single row high, which keeps the picture under
        // 200 kB.
        QImage wide(JPEG_MAX_DIMENSION + 1, 1, QImage::Format_RGB888);
        wide.fill(Qt::gray);
        QTest::newRow("wider than JPEG allows") << wide << int(JERR_IMAGE_TOO_BIG)
                                                << "Maximum supported image dimension is 65500 pixels";
    }
    void encoderFailuresCarryLibjpegNumber()
    {
        QFETCH(QImage, picture);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QCOMPARE(errorOf([&] { encodeJpeg(picture); }), jpegErrorText(code, qPrintable(reason)));
        // The encoder stays usable after a failure.
        QVERIFY(!encodeJpeg(gradient(9, 9)).isEmpty());
    }
};

// Pictures held in a QImage need no display, so a main without a GUI application is enough. The
// moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(JpegEncoderTest)
#include "jpeg_encoder_test.moc"
