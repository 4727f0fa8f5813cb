/*
 * Checks how the picture layers reset, take on levels, invert and read back single pixels. The
 * helper pictures follow a linear formula in the coordinates, so an expected byte can be worked
 * out without a stored image. In the levels test the samples go in through setPictureSamples,
 * showLevels turns them into the shown picture, and basePixel reads it back for comparison with a
 * direct table lookup. The occupied range test needs no layers: it goes from an image through its
 * histogram to a pair of values. Tests that need layers or a workspace build their own, so no
 * state passes from one test to the next.
 */
#include "model/image_layers.h"
#include "model/levels.h"
#include "model/workspace.h"
#include "support/checks.h"
#include "support/grid_reference.h"

#include <QTest>

using namespace spotra;

namespace {

// A base picture whose every byte differs from its neighbours, so a lost or doubled inversion shows.
QImage patternPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    // Here x counts bytes, three to a pixel, and the sum is cut to 8 bits. Byte 4 of row 1 is 4 *
    // 7 + 13 = 41, a value invertTwiceRestores relies on.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            img.scanLine(y)[x] = uchar(x * 7 + y * 13);
    return img;
}

// Reads 3 * width bytes a row, so it suits 24-bit pictures only and leaves out the padding at the
// end of a row. A picture without rows passes.
bool allBytes(const QImage &img, uchar value)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 3 * img.width(); ++x)
            if (img.constScanLine(y)[x] != value)
                return false;
    return true;
}

// Samples of the given format whose every value differs from its neighbours'.
QImage sampledPicture(int w, int h, QImage::Format format)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y) {
        uchar *line = img.scanLine(y);
        switch (format) {
        case QImage::Format_Grayscale16:
            for (int x = 0; x < w; ++x)
                reinterpret_cast<quint16 *>(line)[x] = quint16(x * 977 + y * 131);
            break;
        // Every fourth 16-bit value is the unused alpha place of this format and stays at 0xFFFF;
        // the other three follow the formula, cut to 16 bits.
        case QImage::Format_RGBX64:
            for (int x = 0; x < 4 * w; ++x)
                reinterpret_cast<quint16 *>(line)[x] = x % 4 == 3 ? 0xFFFF : quint16(x * 613 + y * 59);
            break;
        default:
            for (int x = 0; x < 3 * w; ++x)
                line[x] = uchar(x * 7 + y * 13);
        }
    }
    return img;
}

} // namespace

class ImageLayersTest : public QObject {
    Q_OBJECT
private slots:
    void resetGivesStartState()
    {
        ImageLayers layers;
        // Both layers start with another size or colour than the one expected, so a reset that
        // left either of them alone would fail below.
        layers.base = patternPicture(10, 10);
        layers.staticLayer = makeStaticLayer(QSize(10, 10));
        layers.staticLayer.fill(Qt::black);
        layers.reset();
        QCOMPARE(layers.base.size(), QSize(625, 385));
        QCOMPARE(layers.base.format(), QImage::Format_RGB888);
        QVERIFY(allBytes(layers.base, 0xFF));
        QVERIFY(!layers.gridShown);
        QCOMPARE(layers.staticPixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(layers.staticPixel(624, 384), qRgb(255, 255, 255));
    }

    void startGridHasGivenSpacing_data()
    {
        QTest::addColumn<int>("spacing");
        QTest::newRow("50") << 50;
        // A second spacing, so that a grid drawn at a fixed 50 would not pass.
        QTest::newRow("37") << 37;
    }
    void startGridHasGivenSpacing()
    {
        QFETCH(int, spacing);
        Workspace ws;
        ws.reset(spacing);
        VERIFY_NO_PROBLEM(shownGridProblem(ws, spacing));
    }

    // Levels reach every pixel of the shown picture, however the work is shared out (large
    // pictures are shown on several threads) and whatever the width (pixels go four at a time).
    void levelsShowEveryPixel_data()
    {
        // The format travels through the table as an int, which needs no metatype of its own, and
        // is cast back in the test.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("format");
        for (const QSize size : {QSize(5, 3), QSize(1031, 1100), QSize(1, 1200000)}) {
            const QByteArray label = QByteArray::number(size.width()) + " x " + QByteArray::number(size.height());
            QTest::newRow("grey 16 " + label) << size << int(QImage::Format_Grayscale16);
            QTest::newRow("colour 16 " + label) << size << int(QImage::Format_RGBX64);
            QTest::newRow("colour 8 " + label) << size << int(QImage::Format_RGB888);
        }
    }
    void levelsShowEveryPixel()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        ImageLayers layers;
        const QImage samples = sampledPicture(size.width(), size.height(), QImage::Format(format));
        // The samples must be in place before showLevels, which is given only the layers and the
        // levels.
        setPictureSamples(layers, samples);
        const int maximum = sampleMaximum(samples);
        // Both limits lie inside the range, so samples fall below, between and above them. With a
        // maximum of 255 they are 25 and 255 - 36 = 219.
        const Levels levels{maximum / 10, maximum - maximum / 7, 1.3};
        showLevels(layers, levels);
        const std::vector<uchar> table = levelsTable(levels, maximum, false);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // The expected colour is looked up pixel by pixel from the source samples, so a
                // pixel that was skipped or shifted shows up with its coordinates.
                const std::array<int, 3> own = samplesAt(samples, x, y);
                const QRgb shown = layers.basePixel(x, y);
                const QRgb wanted = qRgb(table[size_t(own[0])], table[size_t(own[1])], table[size_t(own[2])]);
                if (shown != wanted)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, not %4").arg(x).arg(y).arg(shown, 8, 16).arg(wanted, 8, 16)));
            }
    }

    // The values a picture's samples take, which the Levels dialog spans: all channels together,
    // two values at least.
    void occupiedRangeOfSamples_data()
    {
        QTest::addColumn<QImage>("samples");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        auto grey16 = [](std::initializer_list<int> values) {
            QImage img(int(values.size()), 1, QImage::Format_Grayscale16);
            int x = 0;
            for (int v : values)
                reinterpret_cast<quint16 *>(img.scanLine(0))[x++] = quint16(v);
            return img;
        };
        QTest::newRow("16-bit grey 0..235") << grey16({0, 17, 235, 100}) << 0 << 235;
        QTest::newRow("16-bit grey 300..40000") << grey16({40000, 300, 5000}) << 300 << 40000;
        // A single value is widened upwards, 70 to 70..71; at 65535 there is no room above, so the
        // next row expects the lower end to give way instead.
        QTest::newRow("one value") << grey16({70, 70}) << 70 << 71;
        QTest::newRow("one value at the top") << grey16({65535}) << 65534 << 65535;
        QImage colour(2, 1, QImage::Format_RGBX64);
        colour.setPixelColor(0, 0, QColor::fromRgba64(900, 5000, 800));
        colour.setPixelColor(1, 0, QColor::fromRgba64(1000, 1200, 4000));
        // The lowest value, 800, is a blue sample and the highest, 5000, a green one.
        QTest::newRow("16-bit colour: the channels together") << colour << 800 << 5000;
        QImage eight(3, 1, QImage::Format_RGB888);
        eight.setPixel(0, 0, qRgb(20, 30, 40));
        eight.setPixel(1, 0, qRgb(60, 200, 25));
        eight.setPixel(2, 0, qRgb(21, 22, 23));
        QTest::newRow("8-bit colour") << eight << 20 << 200;
    }
    void occupiedRangeOfSamples()
    {
        QFETCH(QImage, samples);
        QFETCH(int, low);
        QFETCH(int, high);
        QCOMPARE(occupiedRange(histogramOf(samples)), (SampleRange{low, high}));
    }

    void invertTwiceRestores()
    {
        ImageLayers layers;
        layers.reset();
        const QImage picture = patternPicture(33, 17); // odd width: rows carry padding
        layers.base = picture;
        invertBasePicture(layers);
        QCOMPARE(layers.base.constScanLine(0)[0], uchar(0xFF));
        // The byte is 41, so its inverse is 214. The outer cast is needed because ~ works on int
        // and would give a negative number.
        QCOMPARE(layers.base.constScanLine(1)[4], uchar(~uchar(4 * 7 + 13)));
        // The assignment above lets both images share their pixel data, so this also fails if the
        // inversion writes into the shared buffer without detaching.
        QVERIFY(layers.base != picture);
        invertBasePicture(layers);
        QCOMPARE(layers.base, picture);
    }

    void invertOfStartPictureIsBlack()
    {
        ImageLayers layers;
        layers.reset();
        invertBasePicture(layers);
        QVERIFY(allBytes(layers.base, 0x00));
        QCOMPARE(layers.basePixel(0, 0), qRgb(0, 0, 0));
    }

    void invertOfEmptyPictureDoesNothing()
    {
        // There is no reset here, so the inversion meets a picture that has no pixels.
        ImageLayers layers;
        invertBasePicture(layers);
        QVERIFY(layers.base.isNull());
    }

    void basePixel_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<uint>("colour");
        QTest::newRow("inside") << 2 << 1 << qRgb(1, 2, 3);
        // 0xFFFFFFFF is opaque white, the answer outside the 5 x 4 picture; valid columns are 0..4
        // and rows 0..3.
        QTest::newRow("left") << -1 << 1 << 0xFFFFFFFFu;
        QTest::newRow("above") << 2 << -1 << 0xFFFFFFFFu;
        QTest::newRow("right") << 5 << 1 << 0xFFFFFFFFu;
        QTest::newRow("below") << 2 << 4 << 0xFFFFFFFFu;
        QTest::newRow("last pixel") << 4 << 3 << qRgb(0, 0, 0);
    }
    void basePixel()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(uint, colour);
        ImageLayers layers;
        layers.base = QImage(5, 4, QImage::Format_RGB888);
        // Black differs from the white given outside, so the last pixel row proves that (4, 3)
        // still counts as inside.
        layers.base.fill(Qt::black);
        uchar *p = layers.base.scanLine(1) + 3 * 2;
        p[0] = 1; // red first in a 24-bit RGB row
        p[1] = 2;
        p[2] = 3;
        QCOMPARE(layers.basePixel(x, y), QRgb(colour));
    }
};

// Runs without a GUI application, as images need none. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ImageLayersTest)
#include "image_layers_test.moc"
