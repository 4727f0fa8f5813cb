/*
 * Tests saving a workspace's markers as a bitmap mask and opening such a mask again. Most tests
 * set up a workspace from a generated photo, add markers or static pixels, save or open a file in
 * a temporary folder, and compare the result with a picture built independently by the helpers at
 * the top. Saving draws the figures over the static layer or white; opening lays a bitmap's
 * non-white pixels onto the static layer and creates no markers. The failure tests check the exact
 * message and that the old file or layer is unchanged.
 */
#include "workspace_files/mask_bitmap.h"
#include "workspace_files/picture_file.h"
#include "model/composer.h"
#include "model/edit_history.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "support/checks.h"
#include "support/reference_files.h"
#include "support/saved_file_checks.h"
#include "support/workspace_pictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace spotra;

namespace {

// qRgb sets alpha to 255, as QImage::pixel does for opaque formats, so the two can be compared
// directly.
const QRgb White = qRgb(255, 255, 255);

// Makes a repeatable picture with no pure white pixel: red stays below 250 and green below 90.
// White in a test picture therefore comes only from where a test puts it. Another seed shifts red
// and blue, so two photos of one size differ.
QImage photo(int w, int h, int seed = 0)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + y + seed) % 250, (y * 5 + x * 3) % 90, 150 + (x + y * 3 + seed) % 100));
    return img;
}

void openPhoto(Workspace &ws, int w, int h) { setUpAsOpened(ws, photo(w, h)); }

QImage whiteImage(QSize size)
{
    QImage img(size, QImage::Format_RGB888);
    // This fill takes a raw pixel value rather than a colour. White has the same bytes in any
    // channel order, which need not hold for another colour.
    img.fill(White);
    return img;
}

// The static layer as a picture, white where nothing was drawn.
QImage staticPicture(const Workspace &ws)
{
    // Sized by the picture and read through staticPixel, so it also works while the static layer
    // is still null.
    QImage img(ws.pictureSize(), QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, ws.layers().staticPixel(x, y));
    return img;
}

// What drawing src onto a layer with white left out gives.
QImage overlaid(QImage layer, const QImage &src)
{
    // Only the area common to both pictures is visited: a larger src is cut off, and beyond a
    // smaller one the layer stays as it was. The mask 0xFFFFFF drops alpha from the test for
    // white.
    for (int y = 0; y < std::min(layer.height(), src.height()); ++y)
        for (int x = 0; x < std::min(layer.width(), src.width()); ++x)
            if ((src.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                layer.setPixel(x, y, src.pixel(x, y));
    return layer;
}

QImage savedMask(const Workspace &ws, const QString &path)
{
    saveMaskBitmap(ws, path);
    // The reader is given the size of the workspace's picture, since a mask covers the whole
    // picture whatever markers it holds.
    return readBackBmp24(path, ws.pictureSize());
}

// Opens a mask as the window does.
void openMask(Workspace &ws, const QString &path)
{
    openMaskBitmap(ws, path);
}

// Positions are chosen for a 120 x 80 picture, where (119, 79) is the last pixel. In the 64 x 48
// pictures of the write failure tests the last two centres lie outside.
void countMarkers(Workspace &ws)
{
    ws.addMarker(MarkerClass::R, 10, 10);
    ws.addMarker(MarkerClass::G, 60, 40);
    ws.addMarker(MarkerClass::K, 66, 44);  // over the green one
    ws.addMarker(MarkerClass::B, 119, 79); // cut at the corner
}

// An uncompressed 32-bit BMP (blue, green, red, unused byte), as other programs write masks.
QByteArray bmp32(const QImage &picture)
{
    const quint32 w = quint32(picture.width()), h = quint32(picture.height());
    // Starting from zeros leaves the fields not set below at 0, among them the compression field,
    // where 0 means uncompressed.
    QByteArray b(54, '\0');
    // Stores the low size bytes of v, lowest byte first, as BMP needs on any host: 54 in four
    // bytes becomes 54, 0, 0, 0.
    auto put = [&](int at, quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // Size of the whole file: a 300 x 40 picture gives 54 + 48000 = 48054. No row padding is
    // counted, because four bytes a pixel always end on a four-byte boundary.
    put(2, 54 + w * h * 4, 4);
    // Pixels start right after the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    // A positive height means that the bottom row comes first, which is why the loop below runs
    // from the last row up.
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, w * h * 4, 4);
    // h is unsigned, so the cast is needed: an unsigned y would never fall below 0 and the loop
    // would not end.
    for (int y = int(h) - 1; y >= 0; --y)
        for (int x = 0; x < int(w); ++x) {
            const QRgb c = picture.pixel(x, y);
            b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
        }
    return b;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. Workspaces and temporary folders are local to a test, so the order does not matter.
class MaskBitmapTest : public QObject {
    Q_OBJECT
private slots:
    void onlyBitmapNamesMaySaveAMask_data()
    {
        // Only the last extension of the file name counts, in any letter case. A refusal quotes it
        // in capitals with its dot, so a name without one leaves two spaces in the message.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow(".bmp") << "/d/m.bmp" << true << QString();
        QTest::newRow(".BMP") << "/d/m.BMP" << true << QString();
        QTest::newRow(".Bmp") << "/d/m.Bmp" << true << QString();
        QTest::newRow(".png") << "/d/m.png" << false << "Can not save mask to a .PNG file";
        QTest::newRow(".jpg") << "/d/m.jpg" << false << "Can not save mask to a .JPG file";
        QTest::newRow(".bmp.jpeg") << "/d/m.bmp.jpeg" << false << "Can not save mask to a .JPEG file";
        QTest::newRow("no extension") << "/d/m" << false << "Can not save mask to a  file";
        QTest::newRow("trailing dot") << "/d/m." << false << "Can not save mask to a . file";
        QTest::newRow(".bmp only in the folder") << "/d.bmp/m" << false << "Can not save mask to a  file";
    }
    void onlyBitmapNamesMaySaveAMask()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        const MaskNameCheck check = checkMaskName(name);
        QCOMPARE(check.accepted, accepted);
        QCOMPARE(check.message, message);
    }

    void maskHoldsTheFiguresOnWhite()
    {
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 120, 80);
        countMarkers(ws);
        const QImage saved = savedMask(ws, dir.filePath(QStringLiteral("m.bmp")));
        COMPARE_PICTURES(saved, withFigures(whiteImage({120, 80}), ws.store()));
        // Nothing but white, black and the class colours, each exact.
        QSet<QRgb> colours;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x)
                colours.insert(saved.pixel(x, y));
        // Set equality works both ways: a blended edge pixel would add a colour, and a class that
        // was not drawn would leave one out.
        const QSet<QRgb> expected = {White, qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(0, 0, 255)};
        QCOMPARE(colours, expected);
        QCOMPARE(saved.pixel(66, 44), qRgb(0, 0, 0)); // the later black figure covers the green one
        QCOMPARE(saved.pixel(119, 79), qRgb(0, 0, 255));
    }

    // The mask is composed and written band by band; the file must hold exactly the bytes of the
    // whole mask made at once: the static layer (or white), every figure over it in index order.
    // Narrow rows are put in file order before they are written, wide ones are written from where
    // they were composed.
    void savedBytesAreThoseOfTheWholeMask_data()
    {
        // The widths cover both cases of row padding: 120 pixels take 360 bytes and need none,
        // while 701 take 2103 and 1501 take 4503, each needing one byte more.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("staticMarks");
        for (const QSize size : {QSize(120, 80), QSize(701, 1300), QSize(1501, 900)})
            for (bool staticMarks : {false, true}) {
                const QByteArray row = QByteArray::number(size.width()) + " x " + QByteArray::number(size.height())
                    + (staticMarks ? ", static marks" : ", white static layer");
                QTest::newRow(row.constData()) << size << staticMarks;
            }
    }
    void savedBytesAreThoseOfTheWholeMask()
    {
        QFETCH(QSize, size);
        QFETCH(bool, staticMarks);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, size.width(), size.height());
        if (staticMarks) {
            QList<StaticPixel> pixels;
            // Scatters one pixel on every 13th row, at a column that moves with the row: at width
            // 120, row 26 gets column 182 % 120 = 62. Green is 0, so none of them is white.
            for (int y = 0; y < size.height(); y += 13)
                pixels.append({(y * 7) % size.width(), y, qRgb(y % 256, 0, 255 - y % 256)});
            layStaticPixels(ws, pixels);
        }
        ws.resizeMarkers(15);
        // Lays a slanted grid over the whole picture, starting in its top left corner. Row 41
        // starts at 205 % 31 = 19 and goes on at 86; x / 67 rises by one at each step, so
        // neighbours get successive classes.
        for (int y = 0; y < size.height(); y += 41)
            for (int x = (y * 5) % 31; x < size.width(); x += 67)
                ws.addMarker(AllMarkerClasses[size_t((x / 67 + y) % MarkerClassCount)], x, y);
        const QString path = dir.filePath(QStringLiteral("m.bmp"));
        saveMaskBitmap(ws, path);

        const QImage whole = withFigures(staticPicture(ws), ws.store());
        const QByteArray expected = referenceBmp24(whole);
        const QByteArray saved = fileBytes(path);
        QCOMPARE(saved.size(), expected.size());
        // Raw bytes are compared, so headers, row order and padding count too. The size check
        // before it reports both lengths; this one only tells that something differs.
        QVERIFY(saved == expected);
    }

    void maskWithoutMarkersIsTheStaticLayer()
    {
        QTemporaryDir dir;
        Workspace ws;
        // A reset workspace has a blank 625 x 385 picture, and even that can be saved.
        ws.reset(); // no picture opened yet
        QCOMPARE(savedMask(ws, dir.filePath(QStringLiteral("blank.bmp"))), whiteImage({625, 385}));
        // Saving must not create the static layer as a side effect.
        QVERIFY(ws.layers().staticLayer.isNull());

        // Opposite corners, laid in two calls: the second must keep what the first one laid, as
        // the expected picture holds both.
        layStaticPixels(ws, {{624, 0, qRgb(1, 2, 3)}});
        layStaticPixels(ws, {{0, 384, qRgb(0, 128, 0)}});
        QImage expected = whiteImage({625, 385});
        expected.setPixel(624, 0, qRgb(1, 2, 3));
        expected.setPixel(0, 384, qRgb(0, 128, 0));
        COMPARE_PICTURES(savedMask(ws, dir.filePath(QStringLiteral("static.bmp"))), expected);
        COMPARE_PICTURES(staticPicture(ws), expected); // the save drew into a copy
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<WriteFailure>("failure");
        QTest::newRow("missing folder") << WriteFailure::MissingFolder;
        QTest::newRow("read-only file") << WriteFailure::ReadOnlyFile;
        QTest::newRow("write error") << WriteFailure::WriteError;
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(WriteFailure, failure);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 64, 48);
        countMarkers(ws);
        const QByteArray old("an older mask");
        const WriteFailureCase target = prepareWriteFailure(failure, dir.path(), QStringLiteral("m.bmp"), old);
        QString message;
        runUnderWriteFailure(failure, [&] { message = errorOf([&] { saveMaskBitmap(ws, target.path); }); });
        // Must come before the comparisons: a failed QCOMPARE returns at once, and the folder
        // could then stay protected and hinder its own removal.
        restoreWritePermissions(dir.path());
        QCOMPARE(message, target.expectedMessage);
        if (target.hasOldFile)
            QCOMPARE(fileBytes(target.path), old);
    }

    // A writable mask in a folder where no temporary file can be made is replaced in place.
    void protectedFolderIsWrittenInPlace()
    {
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 64, 48);
        countMarkers(ws);
        const QString reference = dir.filePath(QStringLiteral("m.bmp"));
        // Saved while the folder is still writable, this gives the bytes that the in-place save
        // has to match.
        saveMaskBitmap(ws, reference);
        const QString path = prepareFileInProtectedFolder(dir.path(), QStringLiteral("m.bmp"), "an older mask");
        QString message;
        runUnprivileged([&] { message = errorOf([&] { saveMaskBitmap(ws, path); }); });
        restoreWritePermissions(dir.path());
        // An empty message means that the save reported no error.
        QCOMPARE(message, QString());
        QCOMPARE(fileBytes(path), fileBytes(reference));
    }

    void openedMaskShowsTheCountAsStaticMarkers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("count.bmp"));
        const QString picture = dir.filePath(QStringLiteral("cells.bmp"));
        QVERIFY(photo(120, 80).save(picture, "BMP"));
        Workspace ws;
        ws.reset();
        openPictureFile(ws, picture);
        countMarkers(ws);
        const QImage mask = savedMask(ws, path);

        openPictureFile(ws, picture); // the same picture again: no markers, no static markers
        QVERIFY(ws.layers().staticLayer.isNull());
        openMask(ws, path);

        COMPARE_PICTURES(staticPicture(ws), mask);
        // The circles come back as pixels only: nothing is recognised as a marker, so every count
        // stays 0.
        QCOMPARE(ws.store().markerCount(), 0);
        for (MarkerClass c : AllMarkerClasses)
            QCOMPARE(ws.store().classCount(c), 0);
        // On screen the circles lie over the picture as before.
        COMPARE_PICTURES(compose(ws, Zoom(), QRect(0, 0, 120, 80), QImage::Format_RGB888),
                         overlaid(ws.layers().base, mask));
    }

    void openingTwiceEqualsOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("twice.bmp"));
        Workspace ws;
        openPhoto(ws, 120, 80);
        countMarkers(ws);
        saveMaskBitmap(ws, path);
        ws.clearMarkers();
        openMask(ws, path);
        // staticPicture builds an image of its own, so the second opening cannot change this one.
        const QImage once = staticPicture(ws);
        openMask(ws, path);
        COMPARE_PICTURES(staticPicture(ws), once);
    }

    void maskAfterMaskHoldsBoth()
    {
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 120, 80);
        ws.addMarker(MarkerClass::R, 20, 20);
        saveMaskBitmap(ws, dir.filePath(QStringLiteral("first.bmp")));
        // With the markers gone, red in the second file can come only from the static layer.
        ws.clearMarkers();
        openMask(ws, dir.filePath(QStringLiteral("first.bmp")));
        ws.addMarker(MarkerClass::B, 90, 60);
        const QImage both = savedMask(ws, dir.filePath(QStringLiteral("both.bmp")));
        QCOMPARE(both.pixel(20, 20), qRgb(255, 0, 0));
        QCOMPARE(both.pixel(90, 60), qRgb(0, 0, 255));
    }

    void anyBitmapCoversThePictureExceptWhite_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::newRow("24-bit, same size") << QImage::Format_RGB888 << QSize(120, 80);
        QTest::newRow("24-bit, larger") << QImage::Format_RGB888 << QSize(200, 150);
        QTest::newRow("24-bit, smaller") << QImage::Format_RGB888 << QSize(30, 20);
        // Wider than the 120 x 80 picture but only half as high, so it is cut in one direction and
        // falls short in the other.
        QTest::newRow("32-bit, larger in width only") << QImage::Format_RGB32 << QSize(300, 40);
        QTest::newRow("palette, larger in height only") << QImage::Format_Indexed8 << QSize(90, 100);
    }
    void anyBitmapCoversThePictureExceptWhite()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 120, 80);
        // Static markers of an earlier mask, some where the new file is white, some beyond it.
        layStaticPixels(ws, {{5, 5, qRgb(0, 128, 0)}});
        // Inside the new file only for the 120 x 80 and 200 x 150 rows, where 198 % 7 = 2 makes
        // that pixel non-white and it is overwritten. In the other rows the blue must survive.
        layStaticPixels(ws, {{119, 79, qRgb(0, 0, 255)}});
        const QImage before = staticPicture(ws);

        // A photograph with white patches: a white square and every 7th pixel of a row.
        QImage picture = photo(size.width(), size.height(), 3);
        // The white pixels shift by one from row to row: in row 0 x = 14 is white, in row 1 x =
        // 13.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x < 10 && y < 10) || (x + y) % 7 == 0)
                    picture.setPixel(x, y, White);
        const QString path = dir.filePath(QStringLiteral("photo.bmp"));
        if (format == QImage::Format_RGB32) {
            putFileBytes(path, bmp32(picture));
        } else {
            // Qt writes 24 bits a pixel, or a palette for an indexed picture.
            picture = picture.convertToFormat(format, Qt::ThresholdDither | Qt::AvoidDither);
            QVERIFY(picture.save(path, "BMP"));
        }
        // The expected colours come from the file, not from picture, so they are the ones it
        // really holds, whatever its format.
        const QImage asRead = readWithQt(fileBytes(path), "bmp");
        // Guards the test itself: if white did not come through the palette exactly, the square
        // would no longer be left out.
        QVERIFY(asRead.pixel(0, 0) == White);

        openMask(ws, path);
        COMPARE_PICTURES(staticPicture(ws), overlaid(before, asRead));
        QCOMPARE(ws.layers().staticPixel(5, 5), qRgb(0, 128, 0)); // under the white square
    }

    // An empty file is no error, unlike the four-byte file in failedOpenLeavesTheStaticLayer; it
    // simply leaves the static layer null.
    void emptyFileDrawsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.bmp"));
        putFileBytes(path, {});
        Workspace ws;
        openPhoto(ws, 50, 50);
        openMask(ws, path);
        QVERIFY(ws.layers().staticLayer.isNull());
    }

    void namedPipeCannotBeOpened()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe.bmp"));
        // Opening a pipe for reading normally waits for a writer, and there is none here, so an
        // open that did not guard against this would hang instead of giving the message.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        Workspace ws;
        openPhoto(ws, 50, 50);
        QCOMPARE(errorOf([&] { openMask(ws, path); }), QStringLiteral("Cannot open file ") + path + ": Not a regular file");
        QVERIFY(ws.layers().staticLayer.isNull());
    }

    void failedOpenLeavesTheStaticLayer_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a bitmap") << QByteArray("just some text, long enough for a header ....................")
                                      << "Bitmap image is not valid: the file does not start with BM";
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end.
        QTest::newRow("shorter than the file header") << QByteArray("BM\x10\x00", 4) << "Stream read error: the file ends inside its file header";
        // Empty content stands for no file at all, and %1 for the path, which is known only when
        // the test runs.
        QTest::newRow("missing file") << QByteArray() << "Cannot open file %1: No such file or directory";
    }
    void failedOpenLeavesTheStaticLayer()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.bmp"));
        if (!content.isEmpty())
            putFileBytes(path, content);
        Workspace ws;
        openPhoto(ws, 50, 50);
        layStaticPixels(ws, {{7, 7, qRgb(255, 0, 0)}});
        // A deep copy, so that drawing into the layer cannot change the picture it is compared
        // with.
        const QImage before = ws.layers().staticLayer.copy();
        // arg is called only when there is a %1 to fill, as Qt prints a warning otherwise.
        QCOMPARE(errorOf([&] { openMask(ws, path); }), message.contains(QLatin1String("%1")) ? message.arg(path) : message);
        QCOMPARE(ws.layers().staticLayer, before);
    }
};

// QImage needs no GUI application, so the tests run without a display. The moc file must be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MaskBitmapTest)
#include "mask_bitmap_test.moc"
