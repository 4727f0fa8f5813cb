#include "workspace_files/marker_measurements.h"

#include <QTest>

using namespace spotra;

namespace {

// A 4 x 4 picture whose pixel (x, y) holds 100 * (4y + x): 0 to 1500, beyond 8 bits.
QImage grey16()
{
    QImage picture(4, 4, QImage::Format_Grayscale16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<quint16 *>(picture.scanLine(y))[x] = quint16(100 * (4 * y + x));
    return picture;
}

} // namespace

// What lies under each marker, against values worked out by hand. A marker of size 4 covers the
// 3 x 3 pixels around its centre (columns left + 1 to left + 3 of its square).
class MarkerMeasurementsTest : public QObject {
    Q_OBJECT

private slots:
    void grey16Bit()
    {
        ClassNames names;
        names.setName(MarkerClass::G, QStringLiteral("Kern, klein"));
        const QByteArray csv = markerMeasurementsCsv(grey16(),
                                                     {{MarkerClass::R, 1, 1},   // 3 x 3 inside
                                                      {MarkerClass::G, 0, 3},   // half outside: 2 x 2 inside
                                                      {MarkerClass::K, 4, 4},   // centre on the edge: 1 pixel
                                                      {MarkerClass::B, 10, -7}}, // wholly outside
                                                     4, names);
        // 0,1,2,4,5,6,8,9,10 hundreds: mean 500, sd 100 * sqrt(102 / 9); 8,9,12,13 hundreds: mean
        // 1050, sd 100 * sqrt(17 / 4).
        QCOMPARE(csv, QByteArray("class,name,x,y,pixels,grey,grey_mean,grey_sd\r\n"
                                 "R,,1,1,9,500,500.000,336.650\r\n"
                                 "G,\"Kern, klein\",0,3,4,1200,1050.000,206.155\r\n"
                                 "K,,4,4,1,,1500.000,0.000\r\n"
                                 "B,,10,-7,0,,,\r\n"));
    }

    void colour16Bit()
    {
        QImage picture(4, 4, QImage::Format_RGBX64);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int k = 4 * y + x;
                picture.setPixelColor(x, y, QColor::fromRgba64(quint16(100 * k), 7, quint16(60000 + k)));
            }
        QCOMPARE(markerMeasurementsCsv(picture, {{MarkerClass::B, 1, 1}}, 4, ClassNames()),
                 QByteArray("class,name,x,y,pixels,red,red_mean,red_sd,green,green_mean,green_sd,blue,blue_mean,blue_sd\r\n"
                            "B,,1,1,9,500,500.000,336.650,7,7.000,0.000,60005,60005.000,3.367\r\n"));
    }

    void eightBit_data()
    {
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QByteArray>("csv");
        QTest::newRow("grey") << true
                              << QByteArray("class,name,x,y,pixels,grey,grey_mean,grey_sd\r\n"
                                            "R,,2,2,9,200,200.000,0.000\r\n");
        QTest::newRow("colour") << false
                                << QByteArray("class,name,x,y,pixels,red,red_mean,red_sd,green,green_mean,green_sd,"
                                              "blue,blue_mean,blue_sd\r\n"
                                              "R,,2,2,9,200,200.000,0.000,200,200.000,0.000,201,"
                                              "200.111,0.314\r\n");
    }
    // An 8-bit picture is grey where its three channels agree everywhere, even far from the markers.
    void eightBit()
    {
        QFETCH(bool, grey);
        QFETCH(QByteArray, csv);
        QImage picture(5, 5, QImage::Format_RGB888);
        picture.fill(QColor(200, 200, 200));
        if (!grey)
            picture.setPixelColor(2, 2, QColor(200, 200, 201));
        QCOMPARE(markerMeasurementsCsv(picture, {{MarkerClass::R, 2, 2}}, 4, ClassNames()), csv);
    }

    // A study's table: the picture first, the union of the channels, a grey picture's colour cells
    // empty and a colour picture's grey ones; names with commas stay whole.
    void study()
    {
        QImage colour(5, 5, QImage::Format_RGB888);
        colour.fill(QColor(1, 2, 3));
        ClassNames names;
        names.setName(MarkerClass::R, QStringLiteral("a, b"));
        const QByteArray csv = studyMeasurementsCsv(
            {measurePicture(QStringLiteral("grey, 16.tif"), grey16(), {{MarkerClass::R, 1, 1}}, 4, names),
             measurePicture(QStringLiteral("=colour.png"), colour, {{MarkerClass::G, 2, 2}, {MarkerClass::R, 9, 9}}, 4,
                            names)});
        QCOMPARE(csv, QByteArray("picture,class,name,x,y,pixels,grey,grey_mean,grey_sd,red,red_mean,red_sd,green,"
                                 "green_mean,green_sd,blue,blue_mean,blue_sd\r\n"
                                 "\"grey, 16.tif\",R,\"a, b\",1,1,9,500,500.000,336.650,,,,,,,,,\r\n"
                                 "'=colour.png,G,,2,2,9,,,,1,1.000,0.000,2,2.000,0.000,3,3.000,0.000\r\n"
                                 "'=colour.png,R,\"a, b\",9,9,0,,,,,,,,,,,,\r\n"));
        // Pictures alike need no rewriting.
        QCOMPARE(studyMeasurementsCsv({measurePicture("one", grey16(), {{MarkerClass::K, 0, 0}}, 4, ClassNames())}),
                 QByteArray("picture,class,name,x,y,pixels,grey,grey_mean,grey_sd\r\none,K,,0,0,4,0,250.000,206.155\r\n"));
    }

    // The figure at actual size decides which pixels count: a marker of size 20 covers the 19-pixel
    // circle's pixels, not its square.
    void figureNotSquare()
    {
        QImage picture(40, 40, QImage::Format_Grayscale16);
        picture.fill(0);
        const QByteArray csv = markerMeasurementsCsv(picture, {{MarkerClass::R, 20, 20}}, 20, ClassNames());
        const int pixels = csv.split('\n')[1].split(',')[4].toInt();
        QVERIFY2(pixels > 19 * 19 * 3 / 4 && pixels < 19 * 19, csv.constData());
    }
};

QTEST_GUILESS_MAIN(MarkerMeasurementsTest)
#include "marker_measurements_test.moc"
