/*
 * Checks the 24-bit bitmap writer by encoding small made-up pictures, testing the layout of the
 * bytes and reading them back with Qt's reader. The file test then relies on encodeBmp24 for its
 * expected content, so it shows how the file is written and not whether the encoding is right.
 */
#include "codecs/bmp_writer.h"
#include "files/bitmap_file.h"
#include "support/encoded_pictures.h"
#include "support/saved_file_checks.h"

#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

// Every pixel a different colour, so a swapped channel, row or column shows.
QImage pattern(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 71 + 9) & 0xFF, (x * 101 + y * 3 + 200) & 0xFF));
    // Converting to RGB16 drops low colour bits; tests compare with the converted picture, so that
    // loss is not blamed on the encoder.
    return img.convertToFormat(format);
}

} // namespace

class BmpWriterTest : public QObject {
    Q_OBJECT
private slots:
    void encodesEveryRowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QImage::Format>("format");
        // Widths 1 to 5 need 1, 2, 3, 0 and 1 padding bytes a row, which covers each possible
        // remainder.
        for (int w = 1; w <= 5; ++w)
            QTest::addRow("RGB888 %dx3", w) << w << 3 << QImage::Format_RGB888;
        QTest::newRow("RGB32 5x2") << 5 << 2 << QImage::Format_RGB32;
        QTest::newRow("RGB32 4x1") << 4 << 1 << QImage::Format_RGB32;
        QTest::newRow("ARGB32 premultiplied 3x2") << 3 << 2 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("RGB16 7x3") << 7 << 3 << QImage::Format_RGB16;
    }
    void encodesEveryRowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QImage::Format, format);
        const QImage picture = pattern(width, height, format);
        const QByteArray bytes = encodeBmp24(picture);

        VERIFY_NO_PROBLEM(bmp24LayoutProblem(bytes, width, height));
        COMPARE_PICTURES(readWithQt(bytes, "bmp"), picture);

        // The first stored pixel is the bottom-left one, as blue, green, red.
        const QRgb bottomLeft = picture.pixel(0, height - 1);
        // Pixels start at 14 + 40 = 54. For the 1x3 RGB888 picture the bottom-left pixel is (22,
        // 151, 206), stored as 206, 151, 22.
        QCOMPARE(uchar(bytes[54]), uchar(qBlue(bottomLeft)));
        QCOMPARE(uchar(bytes[55]), uchar(qGreen(bottomLeft)));
        QCOMPARE(uchar(bytes[56]), uchar(qRed(bottomLeft)));
    }

    void fileReplacesOldContentWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.bmp"));
        // The old content is far longer than the new 54 + 4 * 20 = 134 bytes, so a write that
        // failed to truncate would leave a tail of x.
        putFileBytes(path, QByteArray(5000, 'x'));
        const QImage picture = pattern(6, 4, QImage::Format_RGB888);
        writeBmpFile(path, picture);
        QCOMPARE(fileBytes(path), encodeBmp24(picture));
    }
};

QTEST_GUILESS_MAIN(BmpWriterTest)
#include "bmp_writer_test.moc"
