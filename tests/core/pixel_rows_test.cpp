/*
 * Runs the row converters against a simple byte loop and compares every byte of the target, inside
 * the row and around it. The table lists the chosen entry points, the word versions and, where
 * available, the byte-shuffle versions, each with the conversion it performs. That conversion
 * decides the source step, the expected row and whether an in-place run is made.
 */
#include "core/pixel_rows.h"

#include <QTest>

#include <vector>

using namespace spotra;

namespace {

using pixel_rows_detail::RowFunction;

// Both write three bytes a pixel: one exchanges the outer bytes of a triple, the other drops the
// fourth byte of a quad and keeps the order of the rest.
enum class Conversion { SwapRedBlue, XrgbToBgr };

// What a plain byte loop makes of the row.
std::vector<uchar> expectedRow(Conversion conversion, const uchar *s, int pixels)
{
    std::vector<uchar> out(size_t(3 * pixels));
    const int step = conversion == Conversion::SwapRedBlue ? 3 : 4;
    for (int x = 0; x < pixels; ++x) {
        const uchar *p = s + step * x;
        const bool swap = conversion == Conversion::SwapRedBlue;
        out[size_t(3 * x)] = swap ? p[2] : p[0];
        out[size_t(3 * x + 1)] = p[1];
        out[size_t(3 * x + 2)] = swap ? p[0] : p[2];
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(RowFunction)
Q_DECLARE_METATYPE(Conversion)

class PixelRowsTest : public QObject {
    Q_OBJECT
private slots:
    void convertsEveryPixel_data()
    {
        using namespace pixel_rows_detail;
        QTest::addColumn<RowFunction>("convert");
        QTest::addColumn<Conversion>("conversion");
        QTest::newRow("swap, chosen for this processor") << RowFunction(swapRedBlue) << Conversion::SwapRedBlue;
        QTest::newRow("swap, words") << RowFunction(wordSwap) << Conversion::SwapRedBlue;
        // The getter gives a null pointer where there is no shuffle version, so no row is added
        // for it.
        if (shuffledSwap())
            QTest::newRow("swap, byte shuffles") << shuffledSwap() << Conversion::SwapRedBlue;
        QTest::newRow("32 to 24 bits, chosen for this processor") << RowFunction(xrgbToBgr) << Conversion::XrgbToBgr;
        QTest::newRow("32 to 24 bits, words") << RowFunction(wordXrgbToBgr) << Conversion::XrgbToBgr;
        if (shuffledXrgbToBgr())
            QTest::newRow("32 to 24 bits, byte shuffles") << shuffledXrgbToBgr() << Conversion::XrgbToBgr;
    }
    // Every width up to a few steps of the widest loop, at every byte alignment of the target;
    // the bytes around the row must stay as they were. A swap is also done in place.
    void convertsEveryPixel()
    {
        QFETCH(RowFunction, convert);
        QFETCH(Conversion, conversion);
        constexpr int Guard = 64;
        const int sourceStep = conversion == Conversion::SwapRedBlue ? 3 : 4;
        for (int pixels = 0; pixels <= 70; ++pixels) {
            std::vector<uchar> source(size_t(sourceStep * pixels + 2 * Guard));
            // Seven is odd, so 256 neighbouring bytes all differ (3, 10, 17 and so on); a byte
            // taken from a nearby wrong place shows up.
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = uchar(i * 7 + 3);
            const std::vector<uchar> expected = expectedRow(conversion, source.data() + Guard, pixels);
            for (int offset = 0; offset < 4; ++offset) {
                // The offset eats into the rear guard: at offset 3, 61 bytes remain behind the
                // row.
                std::vector<uchar> target(size_t(3 * pixels + 2 * Guard), 0xA5);
                convert(source.data() + Guard, target.data() + Guard + offset, pixels);
                for (size_t i = 0; i < target.size(); ++i) {
                    const size_t first = size_t(Guard + offset);
                    // With offset 2 and 5 pixels the row covers bytes 66 to 80; the others must
                    // still be A5.
                    const bool inRow = i >= first && i < first + expected.size();
                    const uchar want = inRow ? expected[i - first] : uchar(0xA5);
                    if (target[i] != want)
                        QFAIL(qPrintable(QStringLiteral("%1 pixels, offset %2: byte %3 is %4, not %5")
                                             .arg(pixels).arg(offset).arg(i).arg(target[i]).arg(want)));
                }
            }
            // Source and target pixels are both three bytes here, so one buffer can serve as both.
            if (conversion == Conversion::SwapRedBlue) {
                std::vector<uchar> inPlace = source;
                convert(inPlace.data() + Guard, inPlace.data() + Guard, pixels);
                QVERIFY2(std::equal(expected.begin(), expected.end(), inPlace.begin() + Guard),
                         qPrintable(QStringLiteral("in place, %1 pixels").arg(pixels)));
                QVERIFY(std::equal(inPlace.end() - Guard, inPlace.end(), source.end() - Guard));
            }
        }
    }
};

QTEST_GUILESS_MAIN(PixelRowsTest)
#include "pixel_rows_test.moc"
