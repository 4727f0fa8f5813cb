/*
 * Checks decodeJpeg on fixtures and on data cut or patched in memory. Pictures are held against
 * Qt's JPEG reader or known flat colours within a small tolerance, since two decoders may round
 * differently. Both overloads, from bytes and from a ByteSource, must agree on the picture and on
 * whether the data end early. Fatal input is checked by its full message, built with libjpeg's own
 * error codes where libjpeg has one for the case.
 */
#include "codecs/jpeg_codec.h"
#include "core/app_error.h"
#include "support/checks.h"
#include "support/fixtures.h"

#include <QTest>

#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

using namespace spotra;

namespace {

QImage decodeFixture(const QString &name) { return decodeJpeg(fixtureBytes(name)); }

// Qt's own JPEG reader (integer inverse DCT) as the independent reference.
QImage qtDecode(const QString &name) { return fixturePicture(name, "jpeg"); }

// Takes the largest of the red, green and blue differences and ignores alpha, so one bad channel
// can't be averaged away.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Walks the size of a and reads b at the same places, so b must be at least as large; callers
// compare sizes first.
int largestDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, channelDistance(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

} // namespace

class JpegDecoderTest : public QObject {
    Q_OBJECT
private slots:
    void agreesWithQtReader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // A plain string literal streamed into a row is stored as a QString, which is what the
        // column was declared to hold.
        QTest::newRow("colour blocks 4:4:4") << "colour-blocks.jpg" << QSize(64, 48);
        QTest::newRow("photo 4:2:0") << "photo.jpg" << QSize(61, 45);
        QTest::newRow("progressive") << "photo-progressive.jpg" << QSize(61, 45);
        QTest::newRow("grey") << "grey.jpg" << QSize(40, 24);
        QTest::newRow("CMYK") << "cmyk.jpg" << QSize(80, 16);
    }
    void agreesWithQtReader()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage img = decodeFixture(name);
        QCOMPARE(img.format(), QImage::Format_RGB888);
        QCOMPARE(img.size(), size);
        const QImage reference = qtDecode(name);
        QCOMPARE(reference.size(), size);
        // Floating-point against integer inverse DCT: a few rounding steps apart at most.
        QVERIFY2(largestDifference(img, reference) <= 3, qPrintable(QString::number(largestDifference(img, reference))));
    }

    void flatBlocksKeepTheirColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<QRgb>("colour");
        // Colours are listed in reading order for a grid four blocks wide, each block 16 pixels
        // square. Block 6 is in column 2 of row 1, so its centre is (40, 24).
        const QList<QRgb> blocks = {qRgb(255, 0, 0),     qRgb(0, 255, 0),    qRgb(0, 0, 255),    qRgb(255, 255, 255),
                                    qRgb(0, 0, 0),       qRgb(255, 255, 0),  qRgb(0, 255, 255),  qRgb(128, 64, 32),
                                    qRgb(200, 200, 200), qRgb(40, 90, 160), qRgb(255, 128, 0), qRgb(90, 0, 90)};
        for (int k = 0; k < blocks.size(); ++k)
            QTest::addRow("block %d", k) << "colour-blocks.jpg" << QPoint((k % 4) * 16 + 8, (k / 4) * 16 + 8) << blocks[k];
        const QList<QRgb> inks = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0)};
        for (int k = 0; k < inks.size(); ++k)
            QTest::addRow("CMYK block %d", k) << "cmyk.jpg" << QPoint(k * 16 + 8, 8) << inks[k];
    }
    void flatBlocksKeepTheirColours()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, centre);
        QFETCH(QRgb, colour);
        const QRgb got = decodeFixture(name).pixel(centre);
        QVERIFY2(channelDistance(got, colour) <= 3, qPrintable(QString::number(got, 16)));
    }

    void greyGivesEqualChannels()
    {
        const QImage img = decodeFixture(QStringLiteral("grey.jpg"));
        const QImage reference = QImage(fixturePath(QStringLiteral("grey.jpg")), "jpeg");
        // The loop below takes one byte a pixel from the reference, which is right for this format
        // alone.
        QCOMPARE(reference.format(), QImage::Format_Grayscale8);
        int worst = 0;
        for (int y = 0; y < img.height(); ++y) {
            const uchar *p = img.constScanLine(y);
            // The decoded picture has three bytes a pixel, so p moves by 3 while x indexes the
            // single-byte reference.
            for (int x = 0; x < img.width(); ++x, p += 3) {
                QVERIFY(p[0] == p[1] && p[1] == p[2]);
                worst = std::max(worst, std::abs(int(p[0]) - int(reference.constScanLine(y)[x])));
            }
        }
        QVERIFY(worst <= 2);
        // The flat bands come out at their own values, not at a dithered mix of palette greys.
        for (int y = 0; y < img.height(); ++y) {
            // Columns 3, 11 and 19 each lie inside a different band eight pixels wide, holding 0,
            // 255 and 100.
            QVERIFY(qAbs(qRed(img.pixel(3, y)) - 0) <= 1);
            QVERIFY(qAbs(qRed(img.pixel(11, y)) - 255) <= 1);
            QVERIFY(qAbs(qRed(img.pixel(19, y)) - 100) <= 1);
        }
    }

    void truncatedFileDecodesAsFarAsDataGo()
    {
        const QImage whole = decodeFixture(QStringLiteral("photo.jpg"));
        const QImage cut = decodeFixture(QStringLiteral("truncated.jpg"));
        QCOMPARE(cut.size(), whole.size());
        // Only the first eight rows are sure to lie before the cut. Just the 3 * width pixel bytes
        // are compared: a row of 61 pixels takes 183 bytes but is stored in 184, and the spare
        // byte need not match.
        for (int y = 0; y < 8; ++y)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(cut.constScanLine(y)), 3 * cut.width()),
                     QByteArray(reinterpret_cast<const char *>(whole.constScanLine(y)), 3 * whole.width()));
        QVERIFY(largestDifference(cut, whole) > 16); // the rows past the cut are not there
    }

    // Data that stop before the picture does are noted, from memory and from a stream alike; a
    // file that lacks only its end-of-image marker holds its whole picture and is not.
    void notesDataEndingEarly_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("endsEarly");
        const QByteArray photo = fixtureBytes(QStringLiteral("photo.jpg"));
        const QByteArray progressive = fixtureBytes(QStringLiteral("photo-progressive.jpg"));
        QTest::newRow("whole") << photo << false;
        QTest::newRow("cut at two thirds") << fixtureBytes(QStringLiteral("truncated.jpg")) << true;
        // A scan header naming three components takes 14 bytes with its marker, so keeping 18
        // leaves the decoder a valid start and almost no picture data.
        QTest::newRow("cut after the scan header") << photo.left(qsizetype(photo.lastIndexOf("\xFF\xDA")) + 18) << true;
        // The end-of-image marker is two bytes long, so this cut loses no picture data.
        QTest::newRow("without end-of-image marker") << photo.chopped(2) << false;
        QTest::newRow("progressive, whole") << progressive << false;
        // A progressive file has several scans; searching from the front finds the first, so all
        // later ones are lost.
        QTest::newRow("progressive, cut in its first scan") << progressive.left(progressive.indexOf("\xFF\xDA") + 18) << true;
    }
    void notesDataEndingEarly()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, endsEarly);
        ReadingNotes fromMemory;
        const QImage inMemory = decodeJpeg(data, &fromMemory);
        QCOMPARE(fromMemory.endsEarly, endsEarly);
        // Hands out at most 1000 bytes a call and then 0 at the end, which makes the decoder carry
        // on across refills in the middle of its data.
        struct Pieces : ByteSource {
            QByteArray bytes;
            qsizetype at = 0;
            qint64 read(char *buffer, qint64 capacity) override
            {
                const qint64 n = std::min<qint64>({capacity, 1000, bytes.size() - at});
                std::memcpy(buffer, bytes.constData() + at, size_t(n));
                at += n;
                return n;
            }
        } pieces;
        pieces.bytes = data;
        ReadingNotes fromStream;
        // The pictures must match exactly, cut data included: where the pieces happen to end may
        // not change a pixel.
        QCOMPARE(decodeJpeg(pieces, &fromStream), inMemory);
        QCOMPARE(fromStream.endsEarly, endsEarly);
    }

    void fatalErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("no data") << QByteArray() << jpegErrorText(JERR_INPUT_EMPTY, "Empty input file");
        QTest::newRow("PNG") << fixtureBytes(QStringLiteral("picture.png")) << jpegErrorText(JERR_NO_SOI, "Not a JPEG file: starts with 0x89 0x50");
        QTest::newRow("bitmap") << fixtureBytes(QStringLiteral("rgb24.bmp")) << jpegErrorText(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d");
        QTest::newRow("start of image only") << QByteArray("\xFF\xD8", 2) << jpegErrorText(JERR_NO_IMAGE, "JPEG datastream contains no image");
        // Both sides are under libjpeg's own limit of 65500, so the size gets past that check; at
        // three bytes a pixel the picture would need over 12 GB.
        QTest::newRow("65000 x 65000") << fixtureBytes(QStringLiteral("absurd-size.jpg"))
                                       << QStringLiteral("Out of memory");
        QTest::newRow("600 scans") << fixtureBytes(QStringLiteral("many-scans.jpg"))
                                   << jpegErrorText(JERR_BAD_PROGRESSION, "Too many progressive scans for a picture of this size");
        QTest::newRow("300 scans of 8192 x 8192") << fixtureBytes(QStringLiteral("many-scans-large-picture.jpg"))
                                                  << jpegErrorText(JERR_BAD_PROGRESSION, "Too many progressive scans for a picture of this size");
    }
    void fatalErrors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        QCOMPARE(errorOf([&] { decodeJpeg(data); }), message);
    }

    void scanAllowanceFollowsPictureSize()
    {
        // The 300 scans refused on 8192 x 8192 pixels are fine on a picture a quarter that size.
        QByteArray data = fixtureBytes(QStringLiteral("many-scans-large-picture.jpg"));
        // The frame header of a progressive file starts with this marker. Two length bytes and one
        // precision byte follow it, which puts the height at offset 5 and the width at 7.
        const qsizetype sof = data.indexOf("\xFF\xC2");
        // Without this check a missing marker, found at -1, would have the patch overwrite bytes
        // at offset 4.
        QVERIFY(sof >= 0);
        // 0x1000 is 4096, high byte first as JPEG stores it. Four bytes replace four, so nothing
        // after them moves.
        data.replace(sof + 5, 4, QByteArray("\x10\x00\x10\x00", 4)); // height, width: 4096
        QCOMPARE(decodeJpeg(data).size(), QSize(4096, 4096));
    }

    void decoderRecoversAfterFailure()
    {
        // A failed decode leaves nothing behind that spoils the next one.
        QVERIFY_THROWS_EXCEPTION(AppError, decodeJpeg(QByteArray("\xFF\xD8\xFF", 3)));
        // The left or right decode may run first; either way one follows the failure directly and
        // the other follows a good decode, and both must give the same picture.
        QCOMPARE(decodeFixture(QStringLiteral("photo.jpg")), decodeFixture(QStringLiteral("photo.jpg")));
    }
};

QTEST_GUILESS_MAIN(JpegDecoderTest)
#include "jpeg_decoder_test.moc"
