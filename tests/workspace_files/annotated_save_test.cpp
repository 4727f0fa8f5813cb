/*
 * Checks saving a workspace's picture, with grid, static layer and markers drawn in, to BMP, JPEG,
 * PNG and TIFF files. A typical test opens a generated photo in a fresh Workspace, adds layers or
 * markers, calls saveAnnotatedPicture and compares the file with a picture or byte sequence built
 * another way. Pixel rules are checked through BMP, which loses nothing and is read back by
 * savedBmp. Later tests turn to what a save must leave alone: the workspace itself and, when
 * writing or encoding fails, the old file and its folder.
 */
#include "workspace_files/annotated_save.h"
#include "model/grid.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "support/checks.h"
#include "support/grid_reference.h"
#include "support/reference_files.h"
#include "model/composer.h"
#include "support/saved_file_checks.h"
#include "support/workspace_pictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <jerror.h>

using namespace spotra;

namespace {

// A picture with no pure white, no grid grey and every pixel different.
QImage photo(int w, int h)
{
    // Red runs from 10 to 209, green from 20 to 109 and blue from 150 to 249. Green is thus below
    // blue at each pixel, so none is grey, black or white, and a grid dot, an outline or a leaked
    // white pixel cannot be mistaken for the photo.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(10 + (x * 7 + y) % 200, 20 + (y * 5 + x * 3) % 90, 150 + (x + y * 3) % 100));
    return img;
}

void openPhoto(Workspace &ws, int w, int h) { setUpAsOpened(ws, photo(w, h)); }

// The path must end in .bmp, since the extension picks the format and the file is read back as a
// 24-bit bitmap.
QImage savedBmp(const Workspace &ws, const QString &path)
{
    saveAnnotatedPicture(ws, path);
    return readBackBmp24(path, ws.pictureSize());
}

} // namespace

// Each test function makes its own temporary folder and workspace, so the tests do not depend on
// the order they run in. A function ending in _data supplies the rows for the test of the same
// name.
class AnnotatedSaveTest : public QObject {
    Q_OBJECT
private slots:
    void formatFollowsTheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow(".bmp") << "a.bmp" << "bmp";
        QTest::newRow(".BMP") << "a.BMP" << "bmp";
        // The extension is matched without regard to case, and just the part after the last dot
        // counts: a.jpg.bmp is a bitmap, while a.bmp.jpg is a JPEG.
        QTest::newRow(".Bmp") << "a.Bmp" << "bmp";
        QTest::newRow("bitmap after another dot") << "a.jpg.bmp" << "bmp";
        QTest::newRow(".jpg") << "a.jpg" << "jpeg";
        QTest::newRow(".jpeg") << "a.jpeg" << "jpeg";
        QTest::newRow(".png") << "a.png" << "png";
        QTest::newRow(".PNG") << "a.PNG" << "png";
        QTest::newRow(".tif") << "a.tif" << "tiff";
        QTest::newRow(".TIFF") << "a.TIFF" << "tiff";
        QTest::newRow(".Tiff after another dot") << "a.png.Tiff" << "tiff";
        // A name with an unknown, empty or absent extension falls back to JPEG instead of being
        // refused.
        QTest::newRow(".txt") << "a.txt" << "jpeg";
        QTest::newRow("trailing dot") << "a." << "jpeg";
        QTest::newRow("no extension") << "a" << "jpeg";
        // The dot here belongs to the folder, so the file name itself has no extension and JPEG is
        // expected.
        QTest::newRow(".bmp only in the folder name") << "d.bmp/a" << "jpeg";
        QTest::newRow(".bmp before the extension") << "a.bmp.jpg" << "jpeg";
    }
    void formatFollowsTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QTemporaryDir dir;
        // Made for each row, though just the row d.bmp/a needs it; without the folder that save
        // would have nowhere to write.
        QDir(dir.path()).mkdir(QStringLiteral("d.bmp"));
        Workspace ws;
        openPhoto(ws, 61, 33);
        ws.addMarker(MarkerClass::B, 30, 15);
        const QString path = dir.filePath(name);
        saveAnnotatedPicture(ws, path);

        const QByteArray bytes = fileBytes(path);
        // The grid is not switched on here, so the expected picture is the photo with the marker
        // figures alone.
        const QImage expected = withFigures(ws.layers().base, ws.store());
        if (format == QLatin1String("bmp")) {
            VERIFY_NO_PROBLEM(bmp24LayoutProblem(bytes, 61, 33));
            COMPARE_PICTURES(readWithQt(bytes, "bmp"), expected);
        } else if (format == QLatin1String("png")) {
            QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
            COMPARE_PICTURES(readWithPillow(path), expected); // lossless
        } else if (format == QLatin1String("tiff")) {
            // The length is given because the signature ends in a zero byte, at which a plain C
            // string would stop. II stands for little-endian byte order.
            QVERIFY(bytes.startsWith(QByteArray("II*\0", 4)));
            COMPARE_PICTURES(readWithPillow(path), expected);
        } else {
            QVERIFY(bytes.startsWith("\xFF\xD8\xFF"));
            const QImage decoded = readWithQt(bytes, "jpeg");
            QCOMPARE(decoded.size(), QSize(61, 33));
            // Close to the composite: the blue marker's centre is still blue.
            const QRgb c = decoded.pixel(30, 15);
            // The bare photo has red 35, green 95 and blue 225 at (30, 15), which would pass the
            // limits for red and blue. The limit on green is what proves that the marker was
            // drawn. The slack is for JPEG's loss.
            QVERIFY2(qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60, qPrintable(QString::number(c, 16)));
        }
    }

    // PNG and TIFF saves of pictures of many bands (and of one row, one column) read back by
    // Pillow exactly as composed, whatever the picture's width.
    void pngAndTiffHoldTheWholeComposite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        for (const char *name : {"a.png", "a.tif"})
            for (QSize size : {QSize(1, 1), QSize(1, 700), QSize(700, 1), QSize(1500, 900)})
                QTest::addRow("%s %dx%d", name, size.width(), size.height()) << QString::fromLatin1(name) << size;
    }
    void pngAndTiffHoldTheWholeComposite()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, size.width(), size.height());
        ws.setGridSpacing(7);
        ws.setGridShown(true);
        // Halves are rounded down, so in the 1 x 1 picture the marker stands at (0, 0), on the one
        // pixel there is.
        ws.addMarker(MarkerClass::R, size.width() / 2, size.height() / 2);
        const QString path = dir.filePath(name);
        saveAnnotatedPicture(ws, path);
        // The reference comes from compose, called once for the whole picture. This test therefore
        // checks how the bands are joined and encoded, not whether compose draws the right thing.
        COMPARE_PICTURES(readWithPillow(path), compose(ws, Zoom(), QRect(QPoint(0, 0), size), QImage::Format_RGB888));
    }

    // The save composes and encodes the picture band by band; its file must hold exactly the bytes
    // of the whole composite encoded at once: grid, static layer and markers across the bands'
    // edges and the picture's. Bitmap rows narrower than 4 KiB are put in file order before they
    // are written, wider ones are written from where they were composed.
    void savedBytesAreThoseOfTheWholeComposite_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("spacing");
        // At three bytes a pixel the rows hold 183, 2100 and 9003 bytes, so just the last size
        // passes 4 KiB. The first and last also need one padding byte to reach a multiple of four,
        // while 2100 needs none.
        for (const char *name : {"a.jpg", "a.bmp"})
            for (const auto &[size, spacing] : {std::pair{QSize(61, 33), 7}, std::pair{QSize(700, 1100), 50},
                                                std::pair{QSize(3001, 500), 1}}) {
                const QByteArray row = QByteArray(name) + ", " + QByteArray::number(size.width()) + " x "
                    + QByteArray::number(size.height()) + ", grid " + QByteArray::number(spacing);
                QTest::newRow(row.constData()) << QString::fromLatin1(name) << size << spacing;
            }
    }
    void savedBytesAreThoseOfTheWholeComposite()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(int, spacing);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, size.width(), size.height());
        ws.setGridSpacing(spacing);
        ws.setGridShown(true);
        // A single dark pixel in the last column, halfway down, puts the static layer right at the
        // picture's edge.
        layStaticPixels(ws, {{size.width() - 1, size.height() / 2, qRgb(9, 8, 7)}});
        ws.resizeMarkers(12);
        // Marker rows lie 37 pixels apart, each with its own starting column: 0 for y = 0, 24 for
        // y = 37, 19 for y = 74. This varies where figures meet a band's edge. In the 61 x 33
        // picture the loops place a single marker, at (0, 0).
        for (int y = 0; y < size.height(); y += 37)
            for (int x = (y * 3) % 29; x < size.width(); x += 83)
                ws.addMarker(AllMarkerClasses[size_t((x + y) % MarkerClassCount)], x, y);
        // Centred on the last pixel, this figure is cut by both the right and the bottom edge.
        ws.addMarker(MarkerClass::K, size.width() - 1, size.height() - 1);
        const QString path = dir.filePath(name);
        saveAnnotatedPicture(ws, path);

        const QImage whole = compose(ws, Zoom(), QRect(QPoint(0, 0), size), QImage::Format_RGB888);
        // Equality to the byte needs the reference encoders to use the same settings as the save,
        // so a change of JPEG quality, for example, has to be made in both.
        const QByteArray expected = name.endsWith(QLatin1String(".bmp")) ? referenceBmp24(whole) : referenceJpeg(whole);
        const QByteArray saved = fileBytes(path);
        // Comparing the sizes first makes a file of the wrong length report both numbers; the
        // check of the contents says no more than that they differ.
        QCOMPARE(saved.size(), expected.size());
        QVERIFY(saved == expected);
    }

    void gridOnlyWhileShown_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden") << false;
        QTest::newRow("shown") << true;
    }
    void gridOnlyWhileShown()
    {
        QFETCH(bool, shown);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 130, 110);
        ws.setGridShown(shown);
        QImage expected = ws.layers().base;
        int dots = 0;
        if (shown) {
            const QImage grid = referenceGrid(130, 110, ws.gridSpacing());
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 130; ++x) {
                    // Reads one byte per pixel, so referenceGrid has to return an 8-bit image.
                    const uchar g = grid.constScanLine(y)[x];
                    // Background pixels of the grid are skipped, because the photo must show
                    // through between the dots.
                    if (g != GridBackground) {
                        expected.setPixel(x, y, qRgb(g, g, g));
                        ++dots;
                    }
                }
            // Without a single dot the expected picture would equal the one for the hidden grid,
            // and the row would prove nothing.
            QVERIFY(dots > 0);
        }
        COMPARE_PICTURES(savedBmp(ws, dir.filePath(QStringLiteral("g.bmp"))), expected);
    }

    void staticLayerLeavesWhiteOut()
    {
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 40, 30);
        // (39, 29) is the last pixel of the 40 x 30 picture. White in this layer means empty, and
        // (254, 255, 255) misses white by one step of red, so it must be drawn. The photo has to
        // show everywhere else.
        layStaticPixels(ws, {{3, 4, qRgb(255, 0, 0)},
                             {39, 29, qRgb(0, 0, 0)},
                             {5, 5, qRgb(254, 255, 255)}}); // almost white is a colour
        QImage expected = ws.layers().base;
        expected.setPixel(3, 4, qRgb(255, 0, 0));
        expected.setPixel(39, 29, qRgb(0, 0, 0));
        expected.setPixel(5, 5, qRgb(254, 255, 255));
        COMPARE_PICTURES(savedBmp(ws, dir.filePath(QStringLiteral("s.bmp"))), expected);
    }

    void markerFigureAsTheRuleSays()
    {
        QTemporaryDir dir;
        Workspace ws;
        ws.reset(); // the white start picture
        ws.addMarker(MarkerClass::G, 100, 50);
        const QImage saved = savedBmp(ws, dir.filePath(QStringLiteral("m.bmp")));
        QCOMPARE(saved.size(), QSize(625, 385));

        const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), green = qRgb(0, 128, 0);
        // Starts as a null rectangle; uniting it with the first coloured pixel gives that pixel,
        // and from then on it grows to the bounds of the figure.
        QRect touched;
        for (int y = 0; y < saved.height(); ++y)
            for (int x = 0; x < saved.width(); ++x) {
                const QRgb c = saved.pixel(x, y);
                if (c == white)
                    continue;
                // Just two colours are allowed on the white ground, so a smoothed edge with
                // blended shades would fail here.
                QVERIFY2(c == black || c == green, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                touched |= QRect(x, y, 1, 1);
                // The figure is symmetric about its centre (100, 50).
                QCOMPARE(saved.pixel(200 - x, y), c);
                // 200 - x and 100 - y mirror a point about the centre: column 91 pairs with 109,
                // and row 41 with 59.
                QCOMPARE(saved.pixel(x, 100 - y), c);
            }
        // Both corners are included, so the figure is 19 pixels wide and high: the centre and 9
        // pixels on each side.
        QCOMPARE(touched, QRect(QPoint(91, 41), QPoint(109, 59)));
        // A 2-pixel outline, the class colour inside.
        QCOMPARE(saved.pixel(91, 50), black);
        QCOMPARE(saved.pixel(92, 50), black);
        QCOMPARE(saved.pixel(93, 50), green);
        QCOMPARE(saved.pixel(100, 41), black);
        QCOMPARE(saved.pixel(100, 42), black);
        QCOMPARE(saved.pixel(100, 43), green);
        QCOMPARE(saved.pixel(100, 50), green);
        // And it is the figure the screen draws.
        COMPARE_PICTURES(saved, withFigures(ws.layers().base, ws.store()));
    }

    void higherIndexLiesOnTop_data()
    {
        QTest::addColumn<bool>("blueLast");
        QTest::newRow("blue placed last") << true;
        QTest::newRow("red placed last") << false;
    }
    void higherIndexLiesOnTop()
    {
        QFETCH(bool, blueLast);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 200, 100);
        if (blueLast) {
            ws.addMarker(MarkerClass::R, 100, 50);
            ws.addMarker(MarkerClass::B, 108, 50);
        } else {
            ws.addMarker(MarkerClass::B, 108, 50);
            ws.addMarker(MarkerClass::R, 100, 50);
        }
        const QImage saved = savedBmp(ws, dir.filePath(QStringLiteral("o.bmp")));
        // Inside both fills; the outline of the lower figure is covered too.
        QCOMPARE(saved.pixel(104, 50), blueLast ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
        // (108, 50) is the centre of the blue figure and also lies on the red one's outline, which
        // takes columns 108 and 109. With blue on top it is blue; with red on top it is black, not
        // red.
        QCOMPARE(saved.pixel(108, 50), blueLast ? qRgb(0, 0, 255) : qRgb(0, 0, 0));
        COMPARE_PICTURES(saved, withFigures(ws.layers().base, ws.store()));
    }

    void markersAreCutAtTheEdges()
    {
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 50, 40);
        ws.addMarker(MarkerClass::K, 0, 0);
        // The picture's last pixel is (49, 39), so this centre lies one step outside it in both
        // directions. Such a marker is still accepted, and its fill reaches the corner pixel.
        ws.addMarker(MarkerClass::R, 50, 40);
        ws.addMarker(MarkerClass::G, 50, 0);
        const QImage saved = savedBmp(ws, dir.filePath(QStringLiteral("e.bmp")));
        // The quarter of the top-left figure that lies inside, centre filled, edge black.
        QCOMPARE(saved.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(saved.pixel(9, 0), qRgb(0, 0, 0));
        // The figure reaches 9 pixels from its centre at column 0, so column 10 is the first to
        // show the photo again.
        QCOMPARE(saved.pixel(10, 0), ws.layers().base.pixel(10, 0));
        QCOMPARE(saved.pixel(49, 39), qRgb(255, 0, 0));
        QCOMPARE(saved.pixel(49, 0), qRgb(0, 128, 0));
        // Nothing wraps round to the other side.
        COMPARE_PICTURES(saved, withFigures(ws.layers().base, ws.store()));
    }

    void plainPictureIsSavedUnchanged()
    {
        QTemporaryDir dir;
        Workspace ws;
        // A row of 97 pixels takes 291 bytes and needs one byte of padding, which must not shift
        // the rows after it.
        openPhoto(ws, 97, 41);
        COMPARE_PICTURES(savedBmp(ws, dir.filePath(QStringLiteral("p.bmp"))), ws.layers().base);
    }

    void workspaceStaysAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << "w.bmp";
        QTest::newRow("jpeg") << "w.jpg";
    }
    void workspaceStaysAsItWas()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 80, 60);
        ws.openPicture(ws.layers().base, dir.filePath(name)); // saving over the picture that is open
        ws.setGridShown(true);
        ws.addMarker(MarkerClass::R, 10, 10);
        ws.addMarker(MarkerClass::K, 70, 50);
        // copy() duplicates the pixels, so the later comparison does not rest on data shared with
        // the workspace.
        const QImage base = ws.layers().base.copy();
        const std::int32_t spacing = ws.gridSpacing();
        const std::vector<Marker> markers = ws.store().markers();
        const auto counts = ws.store().classCounts();

        saveAnnotatedPicture(ws, ws.pictureFileName());

        QCOMPARE(ws.layers().base, base);
        QCOMPARE(ws.gridSpacing(), spacing);
        QVERIFY(ws.layers().gridShown);
        QVERIFY(ws.layers().staticLayer.isNull()); // an all-white layer stays unallocated
        // A failed QVERIFY leaves the function, so the loop below can index both lists by the same
        // i.
        QVERIFY(ws.store().markers().size() == markers.size());
        for (size_t i = 0; i < markers.size(); ++i)
            QVERIFY(ws.store().markers()[i].left == markers[i].left && ws.store().markers()[i].top == markers[i].top
                    && ws.store().markers()[i].cls == markers[i].cls);
        QVERIFY(ws.store().classCounts() == counts);
        QCOMPARE(ws.pictureFileName(), dir.filePath(name));
        // Shows that a file was really written; a save that did nothing would pass the checks
        // above.
        QVERIFY(QFileInfo(ws.pictureFileName()).size() > 0);
    }

    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<WriteFailure>("failure");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        const std::pair<WriteFailure, const char *> failures[] = {
            {WriteFailure::MissingFolder, "missing folder"},   {WriteFailure::ParentIsFile, "parent is a file"},
            {WriteFailure::TargetIsFolder, "name of a folder"}, {WriteFailure::TargetIsPipe, "name of a pipe"},
            {WriteFailure::ReadOnlyFile, "read-only file"}, {WriteFailure::WriteError, "write error"}};
        for (const auto &[failure, label] : failures)
            for (const char *name : {"x.bmp", "x.jpg"})
                QTest::addRow("%s, %s", label, name) << failure << QString::fromLatin1(name) << QSize(64, 48);
        // Rows this wide go to the file as a list of pieces, the first of them cut by the failure.
        QTest::newRow("write error, wide rows, x.bmp") << WriteFailure::WriteError << QStringLiteral("x.bmp")
                                                       << QSize(1500, 40);
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(WriteFailure, failure);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, size.width(), size.height());
        ws.addMarker(MarkerClass::R, 20, 20);
        const QByteArray old("the old file's bytes");
        const WriteFailureCase target = prepareWriteFailure(failure, dir.path(), name, old);
        // Listed after the target has been prepared and before the save, with hidden entries, so
        // that a leftover temporary file shows up whatever its name. A folder that does not exist
        // lists nothing.
        const QStringList entriesBefore = QDir(QFileInfo(target.path).path()).entryList(QDir::AllEntries | QDir::Hidden);

        QString message;
        // Just the error text is carried out of the lambdas. The checks wait until afterwards,
        // because a failed QCOMPARE inside a lambda would return from the lambda and not from the
        // test.
        runUnderWriteFailure(failure, [&] { message = errorOf([&] { saveAnnotatedPicture(ws, target.path); }); });
        // Comes before the checks: a failed one returns at once, and QTemporaryDir must then be
        // able to delete the folder.
        restoreWritePermissions(dir.path());

        QCOMPARE(message, target.expectedMessage);
        if (target.hasOldFile)
            QCOMPARE(fileBytes(target.path), old);
        // The pipe must still be a pipe; moving a finished temporary file onto its name would have
        // turned it into a regular file.
        if (failure == WriteFailure::TargetIsPipe)
            QVERIFY(QFileInfo(target.path).exists() && !QFileInfo(target.path).isFile());
        // No half-written temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(target.path).path()).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
    }

    // A writable file in a folder where no temporary file can be made is replaced in place, not
    // refused: the file itself may be written, as the marker text export also does.
    void protectedFolderIsWrittenInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << QStringLiteral("x.bmp");
        QTest::newRow("jpeg") << QStringLiteral("x.jpg");
    }
    void protectedFolderIsWrittenInPlace()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        Workspace ws;
        openPhoto(ws, 64, 48);
        ws.addMarker(MarkerClass::B, 30, 20);
        const QString reference = dir.filePath(name);
        saveAnnotatedPicture(ws, reference);
        // The pixels of a 64 x 48 bitmap take 9216 bytes, far fewer than the 100000 of old
        // content, so a save that did not shorten the file would leave a tail of the letter o.
        const QString path = prepareFileInProtectedFolder(dir.path(), name, QByteArray(100000, 'o'));

        QString message;
        // Root is not bound by folder permissions, so the save has to run without such rights for
        // the protection to take effect.
        runUnprivileged([&] { message = errorOf([&] { saveAnnotatedPicture(ws, path); }); });
        restoreWritePermissions(dir.path());

        QCOMPARE(message, QString());
        QCOMPARE(fileBytes(path), fileBytes(reference)); // the longer old content is cut off
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void encoderFailureKeepsTheOldFile()
    {
        QTemporaryDir dir;
        Workspace ws;
        // One row is enough to pass the limit of 65500 by a single pixel, and it keeps the picture
        // small.
        openPhoto(ws, 65501, 1); // wider than JPEG allows
        const QString path = dir.filePath(QStringLiteral("wide.jpg"));
        putFileBytes(path, "old");
        // This failure arises in the encoder, not in the file system, yet it must reach the caller
        // as an error text in the same way and leave the old bytes in place.
        QCOMPARE(errorOf([&] { saveAnnotatedPicture(ws, path); }), jpegErrorText(JERR_IMAGE_TOO_BIG, "Maximum supported image dimension is 65500 pixels"));
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }
};

// Pictures are handled as QImage alone, which needs no window system, so the test can run without
// a display.
QTEST_GUILESS_MAIN(AnnotatedSaveTest)
#include "annotated_save_test.moc"
