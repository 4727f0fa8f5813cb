#include "codecs/picture_signature.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "core/app_error.h"
#include "files/png_file.h"
#include "files/tiff_file.h"
#include "support/fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstring>

#include <tiffio.h>

using namespace spotra;

namespace {

// The samples an independent reader gave for a fixture (codecs/<name>.expected.pnm, written by
// make_codec_fixtures.py): P5 or P6, maxval 255 or 65535.
struct ExpectedSamples {
    int width = 0, height = 0, maximum = 0;
    bool grey = false;
    std::vector<int> values; // grey: one a pixel; colour: three
};

ExpectedSamples readExpected(const QString &name)
{
    QFile f(fixturePath(QStringLiteral("codecs/") + name + QStringLiteral(".expected.pnm")));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no expected samples for %s", qPrintable(name));
    const QByteArray all = f.readAll();
    const QList<QByteArray> head = all.split('\n');
    ExpectedSamples e;
    e.grey = head[0] == "P5";
    const QList<QByteArray> size = head[1].split(' ');
    e.width = size[0].toInt();
    e.height = size[1].toInt();
    e.maximum = head[2].toInt();
    const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
    const int n = e.width * e.height * (e.grey ? 1 : 3);
    const auto *p = reinterpret_cast<const uchar *>(all.constData() + start);
    for (int i = 0; i < n; ++i)
        e.values.push_back(e.maximum > 255 ? p[2 * i] << 8 | p[2 * i + 1] : p[i]);
    return e;
}

std::array<int, 3> sampleOf(const QImage &img, int x, int y)
{
    const uchar *line = img.constScanLine(y);
    switch (img.format()) {
    case QImage::Format_Grayscale16: {
        const int v = reinterpret_cast<const quint16 *>(line)[x];
        return {v, v, v};
    }
    case QImage::Format_RGBX64: {
        const auto *p = reinterpret_cast<const quint16 *>(line) + 4 * x;
        return {p[0], p[1], p[2]};
    }
    default:
        return {line[3 * x], line[3 * x + 1], line[3 * x + 2]};
    }
}

// The largest difference of any sample from the independent decoding.
int largestDifference(const QImage &img, const ExpectedSamples &e)
{
    int worst = 0;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const std::array<int, 3> got = sampleOf(img, x, y);
            for (int c = 0; c < 3; ++c) {
                const int want = e.values[size_t((y * e.width + x) * (e.grey ? 1 : 3) + (e.grey ? 0 : c))];
                worst = std::max(worst, std::abs(got[size_t(c)] - want));
            }
        }
    return worst;
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

SamplePicture decodeFixture(const QString &name)
{
    const QString path = fixturePath(QStringLiteral("codecs/") + name);
    return name.endsWith(QLatin1String(".png")) ? readPngFile(path) : readTiffFile(path);
}

} // namespace

class TiffPngDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void agreesWithIndependentDecoding_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<int>("pages");
        const int rgb8 = QImage::Format_RGB888, grey16 = QImage::Format_Grayscale16, rgb16 = QImage::Format_RGBX64;
        QTest::newRow("TIFF 16-bit grey") << "grey16.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 16-bit grey, big-endian") << "grey16-big-endian.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 16-bit grey, Deflate tiles") << "grey16-deflate-tiled.tif" << grey16 << 0 << 1;
        QTest::newRow("BigTIFF 16-bit grey, LZW") << "grey16-bigtiff.tif" << grey16 << 0 << 1;
        QTest::newRow("TIFF 8-bit grey") << "grey8.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF 2-bit grey, white is zero") << "grey2-white-is-zero.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF 1-bit, Group 4") << "bilevel-group4.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB, LZW") << "rgb8-lzw.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB planar, PackBits") << "rgb8-planar-packbits.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGB, Deflate tiles") << "rgb8-tiled-deflate.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF RGBA over white") << "rgba8.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF palette") << "palette8.tif" << rgb8 << 0 << 1;
        QTest::newRow("TIFF CMYK") << "cmyk8.tif" << rgb8 << 1 << 1;
        QTest::newRow("TIFF 16-bit RGB") << "rgb16.tif" << rgb16 << 0 << 1;
        QTest::newRow("TIFF 32-bit float grey") << "grey-float32.tif" << grey16 << 1 << 1;
        QTest::newRow("TIFF of three pages") << "three-pages.tif" << rgb8 << 0 << 3;
        QTest::newRow("PNG RGB") << "rgb8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG grey") << "grey8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG 1-bit grey") << "grey1.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG RGBA over white") << "rgba8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG grey and alpha") << "grey-alpha8.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG palette with tRNS") << "palette-trns.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG 16-bit grey") << "grey16.png" << grey16 << 0 << 1;
        QTest::newRow("PNG 16-bit RGB") << "rgb16.png" << rgb16 << 0 << 1;
        QTest::newRow("PNG 16-bit RGBA over white") << "rgba16.png" << rgb16 << 1 << 1;
        QTest::newRow("PNG interlaced") << "rgb8-interlaced.png" << rgb8 << 0 << 1;
        QTest::newRow("PNG interlaced RGBA") << "rgba8-interlaced.png" << rgb8 << 0 << 1;
    }
    void agreesWithIndependentDecoding()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(int, tolerance);
        QFETCH(int, pages);
        const SamplePicture picture = decodeFixture(name);
        const ExpectedSamples expected = readExpected(name);
        QCOMPARE(int(picture.samples.format()), format);
        QCOMPARE(picture.samples.size(), QSize(expected.width, expected.height));
        QCOMPARE(picture.pageCount, pages);
        const int worst = largestDifference(picture.samples, expected);
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("differs by %1").arg(worst)));
    }

    void refusesWhatCannotBeShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("5 samples") << "five-samples.tif" << "TIFF with 5 samples per pixel is not supported";
        QTest::newRow("12 bits") << "grey12.tif" << "TIFF with 12 bits per sample is not supported";
        QTest::newRow("64-bit float") << "grey-float64.tif" << "TIFF with 64-bit floating-point samples is not supported";
        QTest::newRow("truncated TIFF") << "truncated.tif" << "TIFF image is not valid: the file ends before the picture does";
        QTest::newRow("truncated PNG") << "truncated.png" << "PNG image is not valid: the file ends before the picture does";
    }
    void refusesWhatCannotBeShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { decodeFixture(name); }), message);
    }

    // A damaged file's message gives the library's own reason.
    void givesTheLibrarysReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The header chunk's checksum follows the signature and the chunk's 8 + 13 bytes.
        QTest::newRow("PNG checksum") << "grey8.png" << 29 << QByteArray("\0\0\0\0", 4)
                                      << "PNG image is not valid: IHDR: CRC error";
        // The first directory lies right after the header; its first two bytes count its entries.
        // libtiff's words are put plainly where their meaning is known.
        QTest::newRow("TIFF directory of no entries") << "grey8.tif" << 8 << QByteArray("\0\0", 2)
                                                      << "TIFF image is not valid: the picture's description in the file is empty";
        QTest::newRow("TIFF directory of 65535 entries") << "grey8.tif" << 8 << QByteArray("\xff\xff", 2)
            << "TIFF image is not valid: the file points to a picture description where there is none";
        // grey12.tif's second entry, at 22, is the height's, its sixth, at 70, the strip offsets';
        // another tag there leaves none.
        QTest::newRow("TIFF without height") << "grey12.tif" << 22 << QByteArray("\x00\x80", 2)
                                             << "TIFF image is not valid: the picture has no width or no height";
        QTest::newRow("TIFF without strip offsets") << "grey12.tif" << 70 << QByteArray("\x00\x80", 2)
            << "TIFF image is not valid: the picture's description does not say where its data lie";
        QTest::newRow("TIFF directory past the end") << "grey8.tif" << 4 << QByteArray("\xff\xff\xff\x0f", 4)
                                                     << "TIFF image is not valid: the file ends before the picture does";
    }
    void givesTheLibrarysReason()
    {
        QFETCH(QString, name);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QByteArray content = fixtureBytes(QStringLiteral("codecs/") + name);
        content.replace(offset, bytes.size(), bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        QCOMPARE(errorOf([&] { name.endsWith(QLatin1String(".png")) ? readPngFile(path) : readTiffFile(path); }), message);
    }

    // A header that claims more than 2^28 pixels is refused before any pixel is allocated; one that
    // claims many times more than its file could hold under its compression's best ratio is told
    // to be far too short, also where the picture would be too large anyway.
    void refusesHugeSizes_data()
    {
        QTest::addColumn<int>("compression");
        QTest::addColumn<int>("length"); // of the file, padded with zeros
        QTest::addColumn<QString>("message");
        const QString tooShort = QStringLiteral(
            "TIFF image is not valid: the file, of %1 bytes, is far too short for the 20000 x 20000 pixels it declares");
        const QString outOfMemory = QStringLiteral("Out of memory");
        // 20000 x 20000 12-bit samples are 4.8e9 bits; far too short is 16 times less than the
        // best ratio allows.
        QTest::newRow("uncompressed") << COMPRESSION_NONE << 128 << tooShort.arg(128);
        QTest::newRow("LZW, 8 KiB") << COMPRESSION_LZW << 8192 << tooShort.arg(8192);
        QTest::newRow("LZW, 12 KiB") << COMPRESSION_LZW << 12288 << outOfMemory;
        QTest::newRow("Deflate, 32 KiB") << COMPRESSION_ADOBE_DEFLATE << 32768 << tooShort.arg(32768);
        QTest::newRow("Deflate, 40 KiB") << COMPRESSION_ADOBE_DEFLATE << 40960 << outOfMemory;
        QTest::newRow("Group 4, 128 bytes") << COMPRESSION_CCITTFAX4 << 128 << tooShort.arg(128);
        QTest::newRow("Group 4, 200 bytes") << COMPRESSION_CCITTFAX4 << 200 << outOfMemory;
        QTest::newRow("JPEG, whose ratio has no bound") << COMPRESSION_JPEG << 128 << outOfMemory;
    }
    void refusesHugeSizes()
    {
        QFETCH(int, compression);
        QFETCH(int, length);
        QFETCH(QString, message);
        QByteArray tiff = fixtureBytes(QStringLiteral("codecs/grey12.tif"));
        // Width, height and compression are the first, second and fourth entries: values at
        // 8 + 2 + 8, 12 more and 36 more.
        const quint32 big = 20000;
        std::memcpy(tiff.data() + 18, &big, 4);
        std::memcpy(tiff.data() + 30, &big, 4);
        const auto scheme = quint16(compression);
        std::memcpy(tiff.data() + 54, &scheme, 2);
        tiff.append(QByteArray(length - tiff.size(), '\0'));
        QBuffer device(&tiff);
        device.open(QIODevice::ReadOnly);
        QCOMPARE(errorOf([&] { decodeTiff(device); }), message);
    }

    void tellsFormatsBySignature_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("format");
        QTest::newRow("TIFF little-endian") << QByteArray("II*\0xxxx", 8) << int(SignedFormat::Tiff);
        QTest::newRow("TIFF big-endian") << QByteArray("MM\0*xxxx", 8) << int(SignedFormat::Tiff);
        QTest::newRow("BigTIFF little-endian") << QByteArray("II+\0", 4) << int(SignedFormat::Tiff);
        QTest::newRow("BigTIFF big-endian") << QByteArray("MM\0+", 4) << int(SignedFormat::Tiff);
        QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1a\n", 8) << int(SignedFormat::Png);
        QTest::newRow("PNG cut short") << QByteArray("\x89PNG\r\n\x1a", 7) << int(SignedFormat::None);
        QTest::newRow("TIFF in the wrong order") << QByteArray("MM*\0", 4) << int(SignedFormat::None);
        QTest::newRow("bitmap") << QByteArray("BM\0\0\0\0\0\0", 8) << int(SignedFormat::None);
        QTest::newRow("nothing") << QByteArray() << int(SignedFormat::None);
    }
    void tellsFormatsBySignature()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, format);
        QCOMPARE(int(signedFormat(head)), format);
    }
};

QTEST_GUILESS_MAIN(TiffPngDecoderTest)
#include "tiff_png_decoder_test.moc"
