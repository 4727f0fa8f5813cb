#include "core/raster_memory.h"

#include <QTest>

#include <thread>

using namespace spotra;

class RasterMemoryTest : public QObject {
    Q_OBJECT
private slots:
    // Small rasters come from QImage, large ones from memory of their own whose pages another
    // thread faults in while the caller writes: either way every byte is the caller's.
    void rasterHoldsWhatIsWritten_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("small, 24-bit") << 31 << 17 << QImage::Format_RGB888;
        QTest::newRow("large, 24-bit, padded rows") << 4001 << 1500 << QImage::Format_RGB888;
        QTest::newRow("large, 32-bit") << 3000 << 2000 << QImage::Format_RGB32;
    }
    void rasterHoldsWhatIsWritten()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QImage::Format, format);
        QImage raster = allocateRaster(width, height, format);
        QCOMPARE(raster.size(), QSize(width, height));
        QCOMPARE(raster.format(), format);
        QCOMPARE(raster.bytesPerLine(), QImage(width, 1, format).bytesPerLine()); // as QImage lays out rows
        // Written from the bottom, against the faulting thread's direction.
        for (int y = height - 1; y >= 0; --y)
            std::memset(raster.scanLine(y), y & 0xFF, size_t(raster.bytesPerLine()));
        for (int y = 0; y < height; ++y) {
            const uchar *row = raster.constScanLine(y);
            for (qsizetype x = 0; x < raster.bytesPerLine(); x += 997)
                QCOMPARE(row[x], uchar(y & 0xFF));
        }
    }

    // A raster given up at once, before its pages are in (a failed open), and the last copy of
    // one let go of on another thread.
    void rasterMayBeDroppedAnyTimeAnywhere()
    {
        for (int i = 0; i < 20; ++i)
            QVERIFY(!allocateRaster(6000, 4000, QImage::Format_RGB888).isNull());
        QImage raster = allocateRaster(6000, 4000, QImage::Format_RGB888);
        raster.fill(Qt::red);
        std::thread([copy = std::move(raster)]() mutable {
            QCOMPARE(copy.pixel(5999, 3999), qRgb(255, 0, 0));
            copy = QImage();
        }).join();
        QVERIFY(raster.isNull());
    }
};

QTEST_GUILESS_MAIN(RasterMemoryTest)
#include "raster_memory_test.moc"
