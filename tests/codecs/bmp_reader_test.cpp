#include "codecs/bmp_reader.h"
#include "files/bitmap_file.h"
#include "support/checks.h"
#include "support/fixtures.h"

#include <QtTest>

namespace {

// Pixels a fixture is meant to hold, read by Qt's PNG reader.
QImage expectedPixels(const QString &bmpName)
{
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
    const quint32 offset = 14 + 40 + quint32(tables.size());
    s.writeRawData("BM", 2);
    s << quint32(offset + quint32(pixels.size())) << quint16(0) << quint16(0) << offset;
    s << quint32(40) << width << height << quint16(1) << bpp << compression << quint32(pixels.size())
      << qint32(0) << qint32(0) << coloursUsed << quint32(0);
    s.writeRawData(tables.constData(), int(tables.size()));
    s.writeRawData(pixels.constData(), int(pixels.size()));
    return out;
}

QByteArray le32(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values)
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

class BmpReaderTest : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryForm_data()
    {
        QTest::addColumn<QString>("name");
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
        QVERIFY(!expected.isNull());
        const QImage img = readBmpFile(fixturePath(name));
        QCOMPARE(img.format(), QImage::Format_RGB888);
        QCOMPARE(img.size(), expected.size());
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
        QTest::newRow("JPEG data") << "photo.jpg" << QStringLiteral("Bitmap image is not valid");
    }
    void rejectsBrokenFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { readBmpFile(fixturePath(name)); }), message);
    }

    void emptyInputGivesNullImage()
    {
        QVERIFY(decodeBmp(QByteArrayView()).isNull());
        QVERIFY(decodeBmp(QByteArray()).isNull());
    }

    void missingFile()
    {
        const QString path = fixturePath(QStringLiteral("no-such-file.bmp"));
        QCOMPARE(errorOf([&] { readBmpFile(path); }), QStringLiteral("Cannot open file ") + path);
    }

    void lastRowMayLackItsPadding()
    {
        // 13 pixels of 24 bits: 39 bytes of pixels and 1 of padding a row.
        const QByteArray whole = fixtureBytes(QStringLiteral("rgb24.bmp"));
        QCOMPARE(decodeBmp(whole.chopped(1)), decodeBmp(whole));
        QCOMPARE(errorOf([&] { decodeBmp(whole.chopped(2)); }), QStringLiteral("Stream read error"));
    }

    void pixelDataOffsetIsHonoured()
    {
        // Two junk bytes between the colour table and the pixels, as the file header says.
        QByteArray bytes = bitmapBytes(2, 1, 8, 0, le32({0x00FF0000, 0x000000FF}) + QByteArray("\x55\x55", 2),
                                       QByteArray("\x01\x00\x00\x00", 4), 2);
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
        QByteArray data = le32({pixel});
        if (bpp == 16)
            data = data.left(2) + QByteArray(2, '\0');
        const QImage img = decodeBmp(bitmapBytes(1, 1, bpp, 3, le32({redMask, greenMask, blueMask}), data));
        QCOMPARE(img.pixel(0, 0), colour);
    }

    void maskWiderThanPixelIsRejected()
    {
        const QByteArray bytes = bitmapBytes(1, 1, 16, 3, le32({0x1F0000, 0x07E0, 0x001F}), QByteArray(4, '\0'));
        QCOMPARE(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Bitmap image is not valid"));
    }

    void hundredMegapixelsOpen()
    {
        // 10000 x 10000 run-length coded: the whole picture in one end-of-bitmap record.
        const QByteArray bytes = bitmapBytes(10000, 10000, 8, 1, le32({0x00102030}), QByteArray("\x00\x01", 2), 1);
        const QImage img = decodeBmp(bytes);
        QCOMPARE(img.size(), QSize(10000, 10000));
        QCOMPARE(img.pixel(0, 0), qRgb(0x10, 0x20, 0x30));
        QCOMPARE(img.pixel(9999, 9999), qRgb(0x10, 0x20, 0x30));
    }

    void picturesPastTheCapAreRefused_data()
    {
        QTest::addColumn<qint32>("width");
        QTest::addColumn<qint32>("height");
        QTest::newRow("one pixel past") << (1 << 14) << -((1 << 14) + 1);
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
        QByteArray bytes = bitmapBytes(4, 4, 8, 1, le32({0}), QByteArray(), 1);
        QCOMPARE(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Stream read error"));
    }
};

QTEST_GUILESS_MAIN(BmpReaderTest)
#include "bmp_reader_test.moc"
