#include "core/pixel_rows.h"

#include <QtTest>

#include <vector>

class PixelRowsTest : public QObject {
    Q_OBJECT
private slots:
    void swapsRedAndBlueOfEveryPixel_data()
    {
        QTest::addColumn<void *>("swap");
        QTest::newRow("chosen for this processor") << reinterpret_cast<void *>(&swapRedBlue);
        QTest::newRow("words") << reinterpret_cast<void *>(&pixel_rows_detail::wordSwap);
        if (pixel_rows_detail::shuffledSwap())
            QTest::newRow("byte shuffles") << reinterpret_cast<void *>(pixel_rows_detail::shuffledSwap());
    }
    // Every width up to a few steps of the widest loop, at every byte alignment of source and
    // target, out of place and in place; the bytes around the row must stay as they were.
    void swapsRedAndBlueOfEveryPixel()
    {
        QFETCH(void *, swap);
        const auto swapRow = reinterpret_cast<pixel_rows_detail::SwapFunction>(swap);
        constexpr int Guard = 64;
        for (int pixels = 0; pixels <= 70; ++pixels) {
            for (int offset = 0; offset < 4; ++offset) {
                std::vector<uchar> source(size_t(3 * pixels + 2 * Guard));
                for (size_t i = 0; i < source.size(); ++i)
                    source[i] = uchar(i * 7 + 3);
                std::vector<uchar> expected = source;
                for (int x = 0; x < pixels; ++x)
                    std::swap(expected[size_t(Guard + 3 * x)], expected[size_t(Guard + 3 * x + 2)]);

                std::vector<uchar> target(source.size(), 0xA5);
                swapRow(source.data() + Guard, target.data() + Guard + offset, pixels);
                for (size_t i = 0; i < target.size(); ++i) {
                    const bool inRow = i >= size_t(Guard + offset) && i < size_t(Guard + offset + 3 * pixels);
                    const uchar want = inRow ? expected[i - size_t(offset)] : uchar(0xA5);
                    if (target[i] != want)
                        QFAIL(qPrintable(QStringLiteral("%1 pixels, offset %2: byte %3 is %4, not %5")
                                             .arg(pixels).arg(offset).arg(i).arg(target[i]).arg(want)));
                }

                std::vector<uchar> inPlace = source;
                swapRow(inPlace.data() + Guard, inPlace.data() + Guard, pixels);
                QVERIFY2(inPlace == expected, qPrintable(QStringLiteral("in place, %1 pixels").arg(pixels)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(PixelRowsTest)
#include "pixel_rows_test.moc"
