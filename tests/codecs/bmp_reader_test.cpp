/*
 * Checks the bitmap reader through its two ways in, readBmpFile for a path and decodeBmp for bytes
 * in memory, by comparing pixels or error text. Small fixtures are held against PNG references,
 * and built bitmaps against the bytes or commands they were made from. bitmapBytes puts headers on
 * the built ones, le32 supplies their palettes and masks, and runLengthPicture makes coded data
 * together with its answer. Large inputs are saved to a temporary directory so that the reader has
 * to fetch them in pieces. Messages are compared in full, so rewording one breaks these tests.
 */
#include "codecs/bmp_reader.h"
#include "files/bitmap_file.h"
#include "support/checks.h"
#include "support/fixtures.h"
#include "support/saved_file_checks.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <tuple>

using namespace spotra;

namespace {

// Pixels a fixture is meant to hold, read by Qt's PNG reader.
QImage expectedPixels(const QString &bmpName)
{
    // "rle8.bmp" is paired with "rle8.expected.png"; a name without ".bmp" would pass through
    // unchanged.
    QString png = bmpName;
    png.replace(QLatin1String(".bmp"), QLatin1String(".expected.png"));
    return fixturePicture(png);
}

// A bitmap with a 40-byte information header, written field by field.
QByteArray bitmapBytes(qint32 width, qint32 height, quint16 bpp, quint32 compression, const QByteArray &tables,
                       const QByteArray &pixels, quint32 coloursUsed = 0)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // Pixels start after the 14-byte file header, the 40-byte information header and whatever is
    // passed as tables: a palette, bit masks or filler. A two-colour palette gives 54 + 8 = 62.
    const quint32 offset = 14 + 40 + quint32(tables.size());
    s.writeRawData("BM", 2);
    // File size and offset come from the arrays as passed, so a caller that cuts the result
    // afterwards gets a header promising more bytes than there are.
    s << quint32(offset + quint32(pixels.size())) << quint16(0) << quint16(0) << offset;
    // Width and height go in unchecked, which lets a tiny file claim a huge picture. A positive
    // height means rows are stored bottom first, a negative one top first. A coloursUsed of 0
    // stands for the full palette of that depth.
    s << quint32(40) << width << height << quint16(1) << bpp << compression << quint32(pixels.size())
      << qint32(0) << qint32(0) << coloursUsed << quint32(0);
    s.writeRawData(tables.constData(), int(tables.size()));
    s.writeRawData(pixels.constData(), int(pixels.size()));
    return out;
}

// Writes the lowest byte first: 0x00102030 becomes 30 20 10 00. That is the blue, green, red,
// unused order of a palette entry, so entries can be written as 0x00RRGGBB.
QByteArray le32(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}


// A run-length bitmap (8 or 4 bits a pixel) of every command in turn (runs, literal stretches
// of odd and even lengths, moves to the right) with rows of many commands, and the picture it
// holds, made pixel by pixel beside it.
struct RunLengthPicture {
    QByteArray file;
    QImage picture;
};

// Walks the rows in file order, appending one command at a time to the data and painting the same
// pixels into the picture, so no second decoder is needed for the answer. The fixed seed gives the
// same file for the same arguments on every run.
RunLengthPicture runLengthPicture(int width, int height, int bpp)
{
    const bool rle4 = bpp == 4;
    const int colours = rle4 ? 16 : 256;
    QByteArray palette;
    QList<QRgb> colour;
    for (int i = 0; i < colours; ++i) {
        // Since 37 is odd, red alone differs for every index from 0 to 255, so a wrongly read
        // index shows as a wrong colour.
        const QRgb c = qRgb((i * 37) & 0xFF, (i * 91 + 11) & 0xFF, (255 - i) & 0xFF);
        colour << c;
        palette += le32({c & 0xFFFFFF});
    }
    QImage picture(width, height, QImage::Format_RGB888);
    // Pixels skipped by a move are never painted below; this fill gives them the colour of entry
    // 0.
    picture.fill(colour[0]);
    QByteArray data;
    quint32 seed = 12345;
    // Returns a number from 0 to n - 1; n must be above zero. The unsigned arithmetic may wrap,
    // and the low eight bits are dropped because in a generator of this kind they repeat after few
    // steps.
    auto next = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    for (int fileRow = 0; fileRow < height; ++fileRow) {
        // The height is written as positive, so file row 0 is the bottom one: with 1100 rows it is
        // painted at y = 1099.
        const int y = height - 1 - fileRow;
        int x = 0;
        while (x < width) {
            const int left = width - x;
            const int kind = next(8);
            if (kind == 0 && left > 9) { // move right, leaving palette entry 0
                // With at least 10 pixels left and a move of at most 8, two or more remain, so a
                // move never ends a row. The four bytes are the escape, the move code, the step
                // right and a step of no rows.
                const int dx = 1 + next(8);
                data += char(0);
                data += char(2);
                data += char(dx);
                data += char(0);
                x += dx;
            } else if (kind < 3 || left < 3) { // a run of one index, or two alternating
                // The count must fit a byte and not be 0, which is the escape. One or two last
                // pixels also have to be a run, because after an escape 1 and 2 are commands and
                // not literal counts.
                const int n = std::min(left, 1 + next(255));
                const int a = next(colours), b = next(colours);
                data += char(n);
                // In the 4-bit form the high half colours even pixels and the low half odd ones: a
                // = 3 and b = 12 give 0x3C and the pixels 3, 12, 3, 12.
                data += char(rle4 ? a << 4 | b : a);
                for (int i = 0; i < n; ++i)
                    picture.setPixel(x + i, y, colour[rle4 && (i & 1) ? b : a]);
                x += n;
            } else { // literal pixels, padded to two bytes
                // At least 3 pixels are left here and the draw gives 3 to 255, so n can't fall to
                // a value that would read as a command.
                const int n = std::min(left, 3 + next(253));
                QByteArray indices;
                for (int i = 0; i < n; ++i)
                    indices += char(next(colours));
                data += char(0);
                data += char(n);
                QByteArray packed;
                // An even 4-bit pixel opens a new byte in its high half and the next one fills the
                // low half: indices 1 2 3 4 5 pack to 12 34 50.
                for (int i = 0; i < n; ++i) {
                    picture.setPixel(x + i, y, colour[uchar(indices[i])]);
                    if (!rle4)
                        packed += indices[i];
                    else if (i % 2 == 0)
                        packed += char(uchar(indices[i]) << 4);
                    else
                        packed.back() = char(packed.back() | indices[i]);
                }
                // Five 4-bit pixels take three bytes, as do three 8-bit ones; both get a zero byte
                // so that the next command starts at an even offset.
                if (packed.size() % 2)
                    packed += char(0);
                data += packed;
                x += n;
            }
        }
        data += char(0);
        data += char(fileRow == height - 1 ? 1 : 0); // end of row, or of the bitmap
    }
    return {bitmapBytes(width, height, quint16(bpp), rle4 ? 2 : 1, palette, data), picture};
}

} // namespace

// A slot ending in _data builds the table for the slot named without it, which then runs once a
// row. QFETCH finds a column by name and needs the very type given to addColumn, so the two must
// be changed together.
class BmpReaderTest : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryForm_data()
    {
        QTest::addColumn<QString>("name");
        // The last three names, with data reaching past the palette or the picture, are expected
        // to decode to a picture and not to be refused.
        for (const char *name : {"pal1.bmp", "pal4.bmp", "pal8-short-palette.bmp", "pal8-v4-header.bmp",
                                 "core-header-pal8.bmp", "core-header-rgb24.bmp", "rgb16-555.bmp",
                                 "bitfields16-565.bmp", "bitfields16-565-v2-header.bmp",
                                 "bitfields16-565-v3-header.bmp", "rgb24.bmp", "rgb24-top-down.bmp", "rgb32.bmp",
                                 "bitfields32.bmp", "bitfields32-v5-alpha.bmp", "rle8.bmp", "rle4.bmp",
                                 "palette-index-past-table.bmp", "rle8-run-past-row.bmp",
                                 "rle8-delta-past-bottom.bmp"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void decodesEveryForm()
    {
        QFETCH(QString, name);
        const QImage expected = expectedPixels(name);
        // A null reference stops the row here, before its size or pixels are used.
        QVERIFY(!expected.isNull());
        const QImage img = readBmpFile(fixturePath(name)).samples;
        QCOMPARE(img.format(), QImage::Format_RGB888);
        QCOMPARE(img.size(), expected.size());
        // The decoded format has no alpha, so pixel() reports 255 for it; the whole-value
        // comparison therefore needs opaque references.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QVERIFY2(img.pixel(x, y) == expected.pixel(x, y),
                         qPrintable(QStringLiteral("(%1, %2): %3, expected %4").arg(x).arg(y)
                                        .arg(img.pixel(x, y), 8, 16).arg(expected.pixel(x, y), 8, 16)));
    }

    void rejectsBrokenFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        for (const BrokenFixture &f : brokenBitmapFixtures())
            QTest::newRow(f.label) << f.name << f.message;
        QTest::newRow("JPEG data") << "photo.jpg"
                                   << QStringLiteral("Bitmap image is not valid: the file does not start with BM");
    }
    void rejectsBrokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { readBmpFile(fixturePath(name)); }), message);
    }

    // The file is read a band at a time: it must give what its bytes in memory give, picture or
    // message, for every fixture.
    void fileGivesWhatItsBytesGive_data()
    {
        QTest::addColumn<QString>("name");
        // Rows come from the folder listing, so a bitmap added to the fixtures is covered without
        // touching this test, broken ones included.
        for (const QString &name : QDir(fixturePath(QString())).entryList({QStringLiteral("*.bmp")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << name;
    }
    void fileGivesWhatItsBytesGive()
    {
        QFETCH(QString, name);
        const QByteArray bytes = fixtureBytes(name);
        QImage fromFile, fromBytes;
        // If a call fails, its image stays null. Two failures thus compare equal below as
        // pictures, and the messages have to tell whether they failed alike.
        const QString fileMessage = errorOf([&] { fromFile = readBmpFile(fixturePath(name)).samples; });
        const QString bytesMessage = errorOf([&] { fromBytes = decodeBmp(bytes); });
        QCOMPARE(fileMessage, bytesMessage);
        QCOMPARE(fromFile, fromBytes);
    }

    // Files of several bands, cut at the end: a missing last padding byte is allowed, a missing
    // pixel byte is not.
    void largeFileIsReadInBands_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("message");
        for (const auto &[w, h, bpp] : {std::tuple{601, 1500, 24}, std::tuple{601, -1500, 24}, std::tuple{9001, 1000, 1},
                                        std::tuple{1, 300000, 32}}) {
            const QByteArray label = QByteArray::number(w) + " x " + QByteArray::number(h) + " at " + QByteArray::number(bpp);
            // Compares the stored row length, rounded up to 4 bytes, with the bytes that hold
            // pixels. For 601 pixels of 24 bits that is 1804 against 1803, so one lost byte is
            // padding; for 1 pixel of 32 bits it is 4 against 4, so the same loss is an error.
            const bool padded = (w * bpp + 31) / 32 * 4 > (w * bpp + 7) / 8;
            QTest::newRow((label + ", whole").constData()) << w << h << bpp << 0 << QString();
            QTest::newRow((label + ", one byte short").constData())
                << w << h << bpp << 1 << (padded ? QString() : QStringLiteral("Stream read error: the file ends inside its pixel data"));
            QTest::newRow((label + ", a row short").constData())
                << w << h << bpp << (w * bpp + 31) / 32 * 4
                << QStringLiteral("Stream read error: the file ends inside its pixel data");
        }
    }
    void largeFileIsReadInBands()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bpp);
        QFETCH(int, cut);
        QFETCH(QString, message);
        const int rows = std::abs(height);
        const int rowBytes = (width * bpp + 31) / 32 * 4;
        QByteArray pixels(qsizetype(rowBytes) * rows, '\0');
        // The row number is mixed in so that rows differ: with rows of 1804 bytes each starts 43
        // higher than the one before, modulo 256. A band put a few rows out of place then shows.
        for (qsizetype i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 131 + i / rowBytes * 7) & 0xFF);
        const QByteArray palette = bpp == 1 ? le32({0x00102030, 0x00F0E0D0}) : QByteArray();
        const QByteArray whole = bitmapBytes(width, height, quint16(bpp), 0, palette, pixels);
        const QByteArray bytes = whole.chopped(cut);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bmp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes what is still buffered; the reader opens the same path next.
        file.close();

        QImage fromFile;
        QCOMPARE(errorOf([&] { fromFile = readBmpFile(path).samples; }), message);
        if (!message.isEmpty())
            return;
        // The file may lack its last padding byte while the memory copy is whole, so equality also
        // shows that the loss changes no pixel.
        QCOMPARE(fromFile, decodeBmp(whole));
        // Spot checks against the bytes: the first and the last pixel of the file's first row.
        const int firstRow = height > 0 ? rows - 1 : 0;
        // Works out a colour straight from the stored bytes, for the first stored row only. At 1
        // bit the leftmost pixel is the top bit, so x = 9 reads bit 6 of byte 1; otherwise the
        // bytes are blue, green, red, and a fourth one is ignored.
        auto fileColour = [&](int x) -> QRgb {
            const uchar *p = reinterpret_cast<const uchar *>(pixels.constData());
            if (bpp == 1)
                return (p[x / 8] >> (7 - x % 8)) & 1 ? qRgb(0xF0, 0xE0, 0xD0) : qRgb(0x10, 0x20, 0x30);
            const uchar *px = p + x * (bpp / 8);
            return qRgb(px[2], px[1], px[0]);
        };
        QCOMPARE(fromFile.pixel(0, firstRow), fileColour(0));
        QCOMPARE(fromFile.pixel(width - 1, firstRow), fileColour(width - 1));
    }

    // Run-length data are read a window at a time as well; files of several windows must give
    // the picture they hold, from the file as from memory.
    void largeRunLengthFileIsReadInWindows_data()
    {
        QTest::addColumn<int>("bpp");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("8 bits") << 8 << 3001 << 1100;
        QTest::newRow("4 bits") << 4 << 2999 << 2200;
    }
    void largeRunLengthFileIsReadInWindows()
    {
        QFETCH(int, bpp);
        QFETCH(int, width);
        QFETCH(int, height);
        const RunLengthPicture rle = runLengthPicture(width, height, bpp);
        // Guards the test itself: if the generator came to make shorter files, the reads across
        // window edges would go untested without notice.
        QVERIFY2(rle.file.size() > 2 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes span too few windows").arg(rle.file.size())));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rle.bmp"));
        putFileBytes(path, rle.file);
        COMPARE_PICTURES(readBmpFile(path).samples, rle.picture);
        COMPARE_PICTURES(decodeBmp(rle.file), rle.picture);
    }

    void emptyInputGivesNullImage()
    {
        // Empty input is not an error: it gives a null image and throws nothing.
        QVERIFY(decodeBmp(QByteArrayView()).isNull());
        QVERIFY(decodeBmp(QByteArray()).isNull());
    }

    void missingFile()
    {
        const QString path = fixturePath(QStringLiteral("no-such-file.bmp"));
        QCOMPARE(errorOf([&] { readBmpFile(path); }), QStringLiteral("Cannot open file ") + path + ": No such file or directory");
    }

    void lastRowMayLackItsPadding()
    {
        // 13 pixels of 24 bits: 39 bytes of pixels and 1 of padding a row.
        const QByteArray whole = fixtureBytes(QStringLiteral("rgb24.bmp"));
        // Cutting one byte takes just the padding; cutting two also takes the last stored colour
        // byte of a pixel.
        QCOMPARE(decodeBmp(whole.chopped(1)), decodeBmp(whole));
        QCOMPARE(errorOf([&] { decodeBmp(whole.chopped(2)); }),
                 QStringLiteral("Stream read error: the file ends inside its pixel data"));
    }

    void pixelDataOffsetIsHonoured()
    {
        // Two junk bytes between the colour table and the pixels, as the file header says.
        QByteArray bytes = bitmapBytes(2, 1, 8, 0, le32({0x00FF0000, 0x000000FF}) + QByteArray("\x55\x55", 2),
                                       QByteArray("\x01\x00\x00\x00", 4), 2);
        // The junk moves the pixels from 62 to 64. Indices 1 and 0 give blue then red; pixels read
        // straight after the palette would start with index 0x55.
        const QImage img = decodeBmp(bytes);
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(1, 0), qRgb(255, 0, 0));
    }

    void bitFieldsScaleToFullRange_data()
    {
        QTest::addColumn<quint32>("redMask");
        QTest::addColumn<quint32>("greenMask");
        QTest::addColumn<quint32>("blueMask");
        QTest::addColumn<quint16>("bpp");
        QTest::addColumn<quint32>("pixel");
        QTest::addColumn<QRgb>("colour");
        // Expected values round to the nearest step: 16 of 31 is 131.6 and gives 132, 32 of 63
        // gives 130, and 1 of 1023 is 0.25 and gives 0.
        const auto scaled = [](double v, double max) { return qRound(v * 255.0 / max); };
        QTest::newRow("5-6-5 middle") << 0xF800u << 0x07E0u << 0x001Fu << quint16(16) << ((16u << 11) | (32u << 5) | 30u)
                                      << qRgb(scaled(16, 31), scaled(32, 63), scaled(30, 31));
        QTest::newRow("5-6-5 full") << 0xF800u << 0x07E0u << 0x001Fu << quint16(16) << 0xFFFFu << qRgb(255, 255, 255);
        QTest::newRow("10-10-10") << 0x3FF00000u << 0x000FFC00u << 0x000003FFu << quint16(32)
                                  << ((1023u << 20) | (512u << 10) | 1u) << qRgb(255, scaled(512, 1023), 0);
        QTest::newRow("no blue mask") << 0x00FF0000u << 0x0000FF00u << 0u << quint16(32) << 0x00123456u
                                      << qRgb(0x12, 0x34, 0);
    }
    void bitFieldsScaleToFullRange()
    {
        QFETCH(quint32, redMask);
        QFETCH(quint32, greenMask);
        QFETCH(quint32, blueMask);
        QFETCH(quint16, bpp);
        QFETCH(quint32, pixel);
        QFETCH(QRgb, colour);
        // A 16-bit pixel is the low two bytes of the word, followed by two zero bytes to fill the
        // row to four.
        QByteArray data = le32({pixel});
        if (bpp == 16)
            data = data.left(2) + QByteArray(2, '\0');
        // With compression 3 the three masks follow the 40-byte header, where a palette would
        // otherwise stand.
        const QImage img = decodeBmp(bitmapBytes(1, 1, bpp, 3, le32({redMask, greenMask, blueMask}), data));
        QCOMPARE(img.pixel(0, 0), colour);
    }

    void maskWiderThanPixelIsRejected()
    {
        // The red mask is an unbroken run of five bits, but it starts at bit 16, just above a
        // 16-bit pixel.
        const QByteArray bytes = bitmapBytes(1, 1, 16, 3, le32({0x1F0000, 0x07E0, 0x001F}), QByteArray(4, '\0'));
        QCOMPARE(errorOf([&] { decodeBmp(bytes); }),
                 QStringLiteral("Bitmap image is not valid: the colour mask 0x001f0000 is not one run of bits within the pixel"));
    }

    void hundredMegapixelsOpen()
    {
        // 10000 x 10000 run-length coded: the whole picture in one end-of-bitmap record.
        const QByteArray bytes = bitmapBytes(10000, 10000, 8, 1, le32({0x00102030}), QByteArray("\x00\x01", 2), 1);
        // Two bytes of data stand for 100 million pixels, about 300 MB decoded. Pixels the data
        // never reach take palette entry 0.
        const QImage img = decodeBmp(bytes);
        QCOMPARE(img.size(), QSize(10000, 10000));
        QCOMPARE(img.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
        QCOMPARE(img.pixel(9999, 9999), qRgb(0x10, 0x20, 0x30));
    }

    void picturesPastTheCapAreRefused_data()
    {
        QTest::addColumn<qint32>("width");
        QTest::addColumn<qint32>("height");
        // 16384 x 16385 is 268,451,840 pixels, one row more than 2 to the power 28.
        QTest::newRow("one pixel past") << (1 << 14) << -((1 << 14) + 1);
        // The other two rows aim at the arithmetic: twice INT32_MAX overflows 32 bits, and
        // INT32_MIN has no positive counterpart in that type.
        QTest::newRow("widest") << INT32_MAX << 2;
        QTest::newRow("lowest top-down") << 2 << INT32_MIN;
    }
    void picturesPastTheCapAreRefused()
    {
        QFETCH(qint32, width);
        QFETCH(qint32, height);
        const QByteArray bytes = bitmapBytes(width, height, 8, 1, le32({0}), QByteArray("\x00\x01", 2), 1);
        QCOMPARE(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Out of memory"));
    }

    void runLengthDataMustStartInsideFile()
    {
        // The pixel offset is 54 + 4 = 58, exactly the length of the file, so there is not even a
        // first command to read.
        QByteArray bytes = bitmapBytes(4, 4, 8, 1, le32({0}), QByteArray(), 1);
        QCOMPARE(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Stream read error: the file ends before its pixel data"));
    }
};

// The image classes used here need no window system, so the tests run without a GUI application
// object. The moc output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(BmpReaderTest)
#include "bmp_reader_test.moc"
