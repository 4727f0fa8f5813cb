/*
 * Exercises the opening of a picture file into a Workspace: what a successful open replaces, what
 * a failed one must leave alone, which reader a file gets and how a reading is cancelled. Failure
 * tests bring a workspace into a busy state with prepare(), take a Snapshot, run the open inside
 * errorOf() and then compare the message and a second Snapshot. The Snapshot has to come after
 * prepare(), which empties the observer as its last step so that it records the tested open alone.
 * Slots ending in _data supply the rows with which QtTest runs the slot of the same name. For
 * cancelling, one in-memory device is put under each decoder, directly or through a small adapter.
 */
#include "codecs/bmp_reader.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "workspace_files/picture_file.h"
#include "model/workspace.h"
#include "support/encoded_pictures.h"
#include "support/checks.h"
#include "support/fixtures.h"
#include "support/grid_reference.h"
#include "support/recording_observer.h"
#include "support/saved_file_checks.h"
#include "support/workspace_pictures.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <jerror.h>
#include <jpeglib.h>

using namespace spotra;

namespace {

// Everything an open may change, and what it must leave alone.
struct Snapshot {
    QString imageFileName;
    QImage base, staticLayer;
    // Class, left and top of each marker. Tuples bring their own operator==, so the vectors
    // compare element by element, and a mere change in the markers' order counts as a difference
    // too.
    std::vector<std::tuple<MarkerClass, int, int>> markers;
    std::array<std::uint16_t, 4> counts;
    std::int32_t markerSize, gridSpacing;
    MarkerClass currentClass;
    bool gridShown;

    // Copies the state, so it stays valid when the workspace changes later. The QImage copies are
    // cheap: pixel data is shared until one side writes to it. The markers are missing from the
    // initialiser list because the loop below converts them.
    explicit Snapshot(const Workspace &ws)
        : imageFileName(ws.pictureFileName()), base(ws.layers().base),
          staticLayer(ws.layers().staticLayer), counts(ws.store().classCounts()), markerSize(ws.store().markerSize()),
          gridSpacing(ws.gridSpacing()), currentClass(ws.store().currentClass()), gridShown(ws.layers().gridShown)
    {
        for (const Marker &m : ws.store().markers())
            markers.emplace_back(m.cls, m.left, m.top);
    }
    // QImage's == compares size and pixels, not identity, so images that were rebuilt with equal
    // content still count as unchanged.
    bool operator==(const Snapshot &o) const
    {
        return imageFileName == o.imageFileName && base == o.base && staticLayer == o.staticLayer
            && markers == o.markers && counts == o.counts && markerSize == o.markerSize
            && gridSpacing == o.gridSpacing && currentClass == o.currentClass && gridShown == o.gridShown;
    }
};

// A workspace in use: a picture open, markers placed, a static marker drawn, the grid shown at 6.
void prepare(Workspace &ws, RecordingObserver &seen)
{
    // 50 becomes the grid spacing (jpegOpensAtItsSize relies on that), so the 6 set further down
    // is a real change that an open could wrongly undo.
    ws.reset(50);
    seen.listenTo(ws);
    openPictureFile(ws, fixturePath(QStringLiteral("pal4.bmp")));
    QImage big(300, 200, QImage::Format_RGB888);
    big.fill(Qt::white);
    // The one pixel that is not white. successReplacesPictureAndResetsTheRest looks for it at (3,
    // 4) before its open, to be sure that there is a static layer to lose.
    big.setPixel(3, 4, qRgb(255, 0, 0));
    // the static layer follows the base picture's size; draw what fits
    ws.layMask(big);
    ws.setGridSpacing(6);
    ws.setGridShown(true);
    // Class B, size 9 and the shown grid at 6 are settings that a successful open keeps, while the
    // two markers added below must go.
    ws.setCurrentClass(MarkerClass::B);
    ws.resizeMarkers(9);
    ws.addMarker(MarkerClass::R, 2, 2);
    ws.addMarker(MarkerClass::K, 5, 5);
    // Must stay last: the calls above may have been recorded, and the tests expect counterWrites
    // and allChanged to tell of the tested open only.
    seen.reset();
}

// A file in memory whose reading is cancelled once its first bytes have been read; every reader
// takes it through its own kind of source (below).
class CancellingDevice : public QBuffer {
public:
    // The data is set before the device is opened because QBuffer ignores setData() while it is
    // open. The control is kept by reference and must outlive the device.
    CancellingDevice(const QByteArray &bytes, ReadingControl &control) : m_control(control)
    {
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
    // Counts calls of readData(), not of read(): QIODevice may serve several small reads from its
    // own buffer after one call here.
    int reads = 0;

protected:
    // The first call cancels and still delivers its bytes. The decoder therefore sees good data
    // and has to notice the cancel by itself, instead of stopping because of a failed or short
    // read.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (++reads == 1)
            m_control.cancel();
        return QBuffer::readData(data, maxSize);
    }

private:
    ReadingControl &m_control;
};

// Lets decoders that take a ByteSource, here JPEG and PNG, read from a QIODevice. The device is
// borrowed, and the result of read() is passed on unchanged, short reads and errors included.
class DeviceBytes : public ByteSource {
public:
    explicit DeviceBytes(QIODevice &device) : m_device(device) {}
    qint64 read(char *buffer, qint64 capacity) override { return m_device.read(buffer, capacity); }

private:
    QIODevice &m_device;
};

// Gives the BMP decoder, which asks for ranges by position, access to a QIODevice that it borrows.
class DeviceBitmap : public BitmapSource {
public:
    explicit DeviceBitmap(QIODevice &device) : m_device(device) {}
    std::int64_t size() const override { return m_device.size(); }
    // The pointer leads into m_buffer and holds only until the next call, which replaces that
    // buffer. A range past the end yields fewer than n bytes, so pos + n has to stay within
    // size().
    const uchar *bytes(std::int64_t pos, std::int64_t n) override
    {
        m_device.seek(pos);
        m_buffer = m_device.read(n);
        return reinterpret_cast<const uchar *>(m_buffer.constData());
    }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
};

} // namespace

// Holds no members: each slot builds its own workspace and temporary folder, so rows and slots can
// run in any order or alone.
class OpenPictureTest : public QObject {
    Q_OBJECT
private slots:
    // Opens a second picture over the prepared workspace and checks three groups: what is
    // replaced, what is emptied and what is kept.
    void successReplacesPictureAndResetsTheRest()
    {
        Workspace ws;
        RecordingObserver seen;
        prepare(ws, seen);
        // Checks the starting point; without a mark in the static layer, the later search for
        // white pixels would prove nothing.
        QVERIFY(ws.layers().staticPixel(3, 4) != qRgb(255, 255, 255));
        const QString path = fixturePath(QStringLiteral("rle8.bmp"));

        openPictureFile(ws, path);

        QCOMPARE(ws.pictureFileName(), path);
        QCOMPARE(ws.layers().base.format(), QImage::Format_RGB888);
        QCOMPARE(ws.layers().base, fixturePicture(QStringLiteral("rle8.expected.png")));
        QCOMPARE(ws.pictureSize(), QSize(21, 7));
        // The grid has to be drawn anew for 21 x 7 pixels, but still at the spacing 6 chosen
        // before the open.
        VERIFY_NO_PROBLEM(shownGridProblem(ws, 6));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 21; ++x)
                QCOMPARE(ws.layers().staticPixel(x, y), qRgb(255, 255, 255));
        // Both outcomes are allowed: no static layer at all, or a blank one of the new size. A
        // layer still measuring what the old picture did is not.
        QVERIFY(ws.layers().staticLayer.isNull() || ws.layers().staticLayer.size() == QSize(21, 7));
        // (20, 6) is the bottom right pixel of a 21 x 7 picture, so a layer smaller than that
        // could not hold it.
        layStaticPixels(ws, {{20, 6, qRgb(1, 2, 3)}}); // a layer made now has the new picture's size
        QCOMPARE(ws.layers().staticLayer.size(), QSize(21, 7));
        QCOMPARE(ws.store().markerCount(), 0);
        QCOMPARE(ws.store().classCounts(), (std::array<std::uint16_t, 4>{0, 0, 0, 0}));
        // Each counter is written once, in the order R, G, B, K. G and B are included although
        // prepare() placed no markers of these classes.
        QCOMPARE(seen.counterWrites, (QList<QPair<MarkerClass, int>>{
                                         {MarkerClass::R, 0}, {MarkerClass::G, 0}, {MarkerClass::B, 0}, {MarkerClass::K, 0}}));
        // Left as they were.
        QCOMPARE(ws.gridSpacing(), 6);
        QVERIFY(ws.layers().gridShown);
        QCOMPARE(ws.store().currentClass(), MarkerClass::B);
        QCOMPARE(ws.store().markerSize(), 9);
    }

    // The base picture must equal what decodeJpeg makes of the same bytes, so going through a file
    // and a workspace changes no pixel.
    void jpegOpensAtItsSize()
    {
        Workspace ws;
        ws.reset(50);
        openPictureFile(ws, fixturePath(QStringLiteral("photo.jpg")));
        QCOMPARE(ws.pictureSize(), QSize(61, 45));
        QCOMPARE(ws.layers().base, decodeJpeg(fixtureBytes(QStringLiteral("photo.jpg"))));
        VERIFY_NO_PROBLEM(shownGridProblem(ws, 50));
    }

    // The JPEG file is read 64 KiB at a time: whole or cut short (in its header, in its first
    // buffer, past it), every fixture must open as its bytes decode, picture or message.
    void jpegFileGivesWhatItsBytesGive_data()
    {
        QTest::addColumn<QString>("name"); // a fixture, or empty for a made picture of several buffers
        QTest::addColumn<int>("keep");     // bytes kept; -1: all
        // entryList() does not descend into subfolders, so only the JPEG fixtures at the top level
        // become rows.
        const QStringList names = QDir(fixturePath(QString())).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        for (const QString &name : names) {
            if (name.startsWith(QLatin1String("many-scans"))) // slow by design, and refused from its header on
                continue;
            for (int keep : {-1, 1, 300})
                QTest::addRow("%s, %d bytes", qPrintable(name), keep) << name << keep;
        }
        // 65536 bytes fill the 64 KiB buffer exactly, 65537 leave a single byte for the second
        // one, and 150000 reach into the third, which starts at 131072.
        for (int keep : {-1, 65536, 65537, 150000})
            QTest::addRow("made picture, %d bytes", keep) << QString() << keep;
    }
    // Decodes the same bytes twice, from memory and through a file, and takes the first result as
    // the expected one. Broken fixtures need no message of their own here: both ways must fail
    // alike.
    void jpegFileGivesWhatItsBytesGive()
    {
        QFETCH(QString, name);
        QFETCH(int, keep);
        QByteArray whole;
        if (name.isEmpty()) {
            // Noise compresses badly, which makes the JPEG long enough for several buffers. Three
            // bytes make a pixel, hence 3 * width. As 7919 % 251 is 138, row 0 starts 0, 138, 25,
            // 163; each further row is shifted by 62. The pattern is fixed, so runs are
            // repeatable.
            QImage noise(700, 500, QImage::Format_RGB888);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < 3 * noise.width(); ++x)
                    noise.scanLine(y)[x] = uchar((x * 7919 + y * 104729) % 251);
            whole = encodeJpeg(noise);
        } else {
            whole = fixtureBytes(name);
        }
        // Guards the row itself: if keep reached the file's size, left() would return the whole
        // file and nothing would be cut. The -1 rows pass at once.
        QVERIFY(keep < whole.size());
        const QByteArray bytes = keep < 0 ? whole : whole.left(keep);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.jpg"));
        putFileBytes(path, bytes);
        QImage fromBytes;
        const QString bytesMessage = errorOf([&] { fromBytes = decodeJpeg(bytes); });
        Workspace ws;
        ws.reset();
        QCOMPARE(errorOf([&] { openPictureFile(ws, path); }), bytesMessage);
        // An empty message means that the bytes decoded; after a failure there is no picture to
        // compare.
        if (bytesMessage.isEmpty())
            QCOMPARE(ws.layers().base, fromBytes);
    }

    void extensionChoosesTheReader_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message"); // empty: opens
        const QString notValid = QStringLiteral("Bitmap image is not valid: the file does not start with BM");
        QTest::newRow(".bmp") << "rgb24.bmp" << "p.bmp" << QString();
        QTest::newRow(".Bmp") << "rgb24.bmp" << "p.Bmp" << QString();
        QTest::newRow(".BMP") << "rgb24.bmp" << "p.BMP" << QString();
        QTest::newRow(".jpeg") << "photo.jpg" << "p.jpeg" << QString();
        QTest::newRow(".jpe") << "photo.jpg" << "p.jpe" << QString();
        // The bytes lack the PNG signature, so the name's rule applies, and that sends anything
        // but .bmp to the JPEG reader.
        QTest::newRow(".png holding JPEG") << "photo.jpg" << "p.png" << QString();
        QTest::newRow("no extension") << "photo.jpg" << "picture" << QString();
        // The dot belongs to the folder a.bmp, and the file itself has no extension. Searching the
        // whole path for the last dot would wrongly pick the bitmap reader.
        QTest::newRow("dot only in folder") << "photo.jpg" << "a.bmp/picture" << QString();
        QTest::newRow(".bmp.jpg") << "photo.jpg" << "p.bmp.jpg" << QString();
        QTest::newRow("JPEG named .bmp") << "photo.jpg" << "p.bmp" << notValid;
        // 0x42 0x4d are the letters BM with which a bitmap starts, here met by the JPEG reader.
        QTest::newRow("bitmap named .jpg") << "rgb24.bmp" << "p.jpg" << jpegErrorText(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d");
        // A PNG opens by its signature whatever its name (see opensByContent); without one, a .png
        // name follows the rule of every name but .bmp.
        // ... and its message says that the file does not start as its name says.
        const QString notJpeg = jpegErrorText(JERR_NO_SOI, "Not a JPEG file: starts with 0x42 0x4d");
        QTest::newRow("bitmap named .png") << "rgb24.bmp" << "p.png"
                                           << notJpeg + "; the name says PNG, but the file does not start as one";
        QTest::newRow("bitmap named .tif") << "rgb24.bmp" << "p.tif"
                                           << notJpeg + "; the name says TIFF, but the file does not start as one";
        QTest::newRow("bitmap named .TIFF") << "rgb24.bmp" << "p.TIFF"
                                            << notJpeg + "; the name says TIFF, but the file does not start as one";
    }
    void extensionChoosesTheReader()
    {
        QFETCH(QString, content);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        // Needed for the row that puts its file into the folder a.bmp; for the others the folder
        // exists already and mkpath() simply succeeds.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::copy(fixturePath(content), path));
        Workspace ws;
        RecordingObserver seen;
        prepare(ws, seen);
        const Snapshot before(ws);
        const QString got = errorOf([&] { openPictureFile(ws, path); });
        if (message.isEmpty()) {
            QCOMPARE(got, QString());
            QCOMPARE(ws.pictureFileName(), path);
            // The expected size follows the fixture that was copied, not the name it was given.
            QCOMPARE(ws.pictureSize(), content.endsWith(QLatin1String(".bmp")) ? QSize(13, 7) : QSize(61, 45));
        } else {
            QCOMPARE(got, message);
            QVERIFY(Snapshot(ws) == before);
        }
    }

    void failureChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The helper supplies label, fixture name and expected message together, so a broken
        // bitmap added there becomes a row here.
        for (const BrokenFixture &f : brokenBitmapFixtures())
            QTest::newRow(f.label) << f.name << f.message;
        QTest::newRow("absurd JPEG") << "absurd-size.jpg" << QStringLiteral("Out of memory");
        // A name's extension alone does not make a PNG: without the signature, the name's rule
        // (JPEG for every name but ".BMP") reads it.
        QTest::newRow("no PNG under a .png name") << "codecs/not-png.png" << jpegErrorText(JERR_NO_SOI, "Not a JPEG file: starts with 0x74 0x68")
                                                        + "; the name says PNG, but the file does not start as one";
        QTest::newRow("truncated TIFF") << "codecs/truncated.tif" << QStringLiteral("TIFF image is not valid: the file ends before the picture does");
        QTest::newRow("TIFF of 5 samples") << "codecs/five-samples.tif"
                                           << QStringLiteral("TIFF with 5 samples per pixel is not supported");
        QTest::newRow("truncated PNG") << "codecs/truncated.png" << QStringLiteral("PNG image is not valid: the file ends before the picture does");
        QTest::newRow("too many scans") << "many-scans.jpg" << jpegErrorText(JERR_BAD_PROGRESSION, "Too many progressive scans for a picture of this size");
        QTest::newRow("missing file") << "no-such-picture.jpg"
                                      << QStringLiteral("Cannot open file ") + fixturePath("no-such-picture.jpg") + ": No such file or directory";
    }
    void failureChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Workspace ws;
        RecordingObserver seen;
        prepare(ws, seen);
        const Snapshot before(ws);
        QCOMPARE(errorOf([&] { openPictureFile(ws, fixturePath(name)); }), message);
        QVERIFY(Snapshot(ws) == before);
        // Stricter than the Snapshot: an open that cleared the markers and put them back would
        // compare equal, but its notifications would show up here.
        QVERIFY(seen.counterWrites.isEmpty());
        QCOMPARE(seen.allChanged, 0);
    }

    // TIFF and PNG files open by their content, whatever their names; 16-bit samples are kept
    // beside what is shown, which goes through Auto levels; 8-bit ones are shown as they are.
    void opensByContent_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        // True for fixtures with 16-bit samples, which have to be kept beside the 8-bit picture.
        QTest::addColumn<bool>("wide");
        QTest::newRow("TIFF named .jpg") << "codecs/rgb8-lzw.tif" << "a.jpg" << 1 << false;
        QTest::newRow("TIFF named .bmp") << "codecs/three-pages.tif" << "a.bmp" << 3 << false;
        QTest::newRow("BigTIFF without extension") << "codecs/grey16-bigtiff.tif" << "a" << 1 << true;
        QTest::newRow("PNG named .jpeg") << "picture.png" << "a.jpeg" << 1 << false;
        QTest::newRow("16-bit PNG named .tif") << "codecs/grey16.png" << "a.tif" << 1 << true;
    }
    void opensByContent()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(int, pages);
        QFETCH(bool, wide);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(QFile::copy(fixturePath(fixture), path));
        Workspace ws;
        QCOMPARE(openPictureFile(ws, path).pageCount, pages);
        QCOMPARE(ws.pictureFileName(), path);
        const ImageLayers &layers = ws.layers();
        QCOMPARE(layers.base.format(), QImage::Format_RGB888);
        // The samples are null exactly when the picture has 8 bits, since the base then already
        // holds all there is.
        QCOMPARE(layers.samples.isNull(), !wide);
        QCOMPARE(layers.sampleMaximum(), wide ? 65535 : 255);
        if (!wide) {
            QVERIFY(layers.levels == identityLevels(255));
            return;
        }
        // The dim 12-bit samples fill the shown range: Auto clips 0.35 % at each end.
        QCOMPARE(layers.samples.size(), layers.base.size());
        QVERIFY(layers.levels == autoLevels(histogramOf(layers.samples)));
        // 4095 is the largest 12-bit value. Spread over the full 16-bit range it would show as
        // about 16 of 255, so the white point has to come down to it or below.
        QVERIFY(layers.levels.white <= 4095);
        // The starting values are the wrong way round on purpose, so that the first pixel replaces
        // both.
        int lowest = 255, highest = 0;
        for (int y = 0; y < layers.base.height(); ++y)
            for (int x = 0; x < layers.base.width(); ++x) {
                lowest = std::min(lowest, qRed(layers.basePixel(x, y)));
                highest = std::max(highest, qRed(layers.basePixel(x, y)));
            }
        QCOMPARE(lowest, 0);
        QCOMPARE(highest, 255);
        // The kept sample is still the file's own value; only the shown picture was stretched to
        // 0..255.
        QCOMPARE(layers.ownSamples(12, 6)[0], 4095);
    }

    // With no bytes there is no signature to go by, so the name alone picks the reader, and each
    // reader has its own words for an empty file.
    void zeroByteFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("bitmap") << "empty.bmp" << QStringLiteral("Bitmap image is not valid: the file is empty");
        QTest::newRow("JPEG") << "empty.jpg" << jpegErrorText(JERR_INPUT_EMPTY, "Empty input file");
    }
    void zeroByteFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        // Opening for writing creates the file, and closing it at once leaves it with zero bytes.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Workspace ws;
        RecordingObserver seen;
        prepare(ws, seen);
        const Snapshot before(ws);
        QCOMPARE(errorOf([&] { openPictureFile(ws, f.fileName()); }), message);
        QVERIFY(Snapshot(ws) == before);
    }

    // A file that cannot be opened is named with the system's reason. A named pipe has no picture
    // to read; opening it must not wait for a writer that never comes.
    void cannotOpenGivesTheReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "missing.jpg" << "No such file or directory";
        QTest::newRow("missing folder") << "nowhere/p.bmp" << "No such file or directory";
        QTest::newRow("a file taken for a folder") << "plain.jpg/p.jpg" << "Not a directory";
        QTest::newRow("folder") << "folder.jpg" << "Is a directory";
        QTest::newRow("named pipe, bitmap") << "pipe.bmp" << "Not a regular file";
        QTest::newRow("named pipe, JPEG") << "pipe.jpg" << "Not a regular file";
        QTest::newRow("unreadable file") << "locked.jpg" << "Permission denied";
    }
    void cannotOpenGivesTheReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Permission bits do not stop root, so the locked file would open and the row would fail
        // for no fault of the reader.
        if (name == QLatin1String("locked.jpg") && ::geteuid() == 0)
            QSKIP("the superuser reads every file");
        QTemporaryDir dir;
        putFileBytes(dir.filePath("plain.jpg"), fixtureBytes(QStringLiteral("photo.jpg")));
        putFileBytes(dir.filePath("locked.jpg"), fixtureBytes(QStringLiteral("photo.jpg")));
        // Takes away the right to read while the file stays in place, which gives "Permission
        // denied" and not "No such file or directory".
        QVERIFY(QFile::setPermissions(dir.filePath("locked.jpg"), QFileDevice::WriteOwner));
        QVERIFY(QDir(dir.path()).mkdir("folder.jpg"));
        // Nothing ever opens these pipes for writing, so a plain blocking open for reading would
        // hang the test instead of failing it.
        for (const char *pipe : {"pipe.bmp", "pipe.jpg"})
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(pipe)).constData(), 0666), 0);
        const QString path = dir.filePath(name);
        Workspace ws;
        RecordingObserver seen;
        prepare(ws, seen);
        const Snapshot before(ws);
        // The two-argument arg() replaces both places in one pass, so a percent sign in the
        // temporary path cannot be taken for a placeholder.
        QCOMPARE(errorOf([&] { openPictureFile(ws, path); }), QStringLiteral("Cannot open file %1: %2").arg(path, reason));
        QVERIFY(Snapshot(ws) == before);
    }

    // A JPEG cut short opens, grey where its data do not reach, and the open says that it ends
    // early; a whole one, or one that lacks only its end-of-image marker, says nothing.
    void jpegCutShortOpensWithANote_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("keptBytes"); // 0: all
        QTest::addColumn<bool>("endsEarly");
        QTest::newRow("whole") << "photo.jpg" << 0 << false;
        QTest::newRow("cut short") << "truncated.jpg" << 0 << true;
        // A negative number is how many bytes to drop from the end: -2 removes the two bytes of
        // the end-of-image marker and leaves the picture data complete.
        QTest::newRow("without end-of-image marker") << "photo.jpg" << -2 << false;
        QTest::newRow("bitmap") << "rgb24.bmp" << 0 << false;
    }
    void jpegCutShortOpensWithANote()
    {
        QFETCH(QString, fixture);
        QFETCH(int, keptBytes);
        QFETCH(bool, endsEarly);
        QByteArray bytes = fixtureBytes(fixture);
        if (keptBytes < 0)
            bytes.chop(-keptBytes);
        QTemporaryDir dir;
        // Keeps the fixture's extension, because the name takes part in choosing the reader:
        // "photo.jpg" becomes "p.jpg", "rgb24.bmp" becomes "p.bmp".
        const QString path = dir.filePath(QStringLiteral("p") + fixture.mid(fixture.lastIndexOf('.')));
        putFileBytes(path, bytes);
        Workspace ws;
        OpenedPicture opened;
        VERIFY_NO_PROBLEM(errorOf([&] { opened = openPictureFile(ws, path); }));
        QCOMPARE(opened.notes.endsEarly, endsEarly);
        QCOMPARE(ws.pictureFileName(), path);
        QCOMPARE(ws.layers().base.size(), fixture.endsWith(".bmp") ? QSize(13, 7) : QSize(61, 45));
        // Reading without a workspace must report the same thing, this time through the notes
        // passed in.
        ReadingNotes read;
        readPictureFile(path, &read);
        QCOMPARE(read.endsEarly, endsEarly);
    }

    // Each reader, whatever way its file keeps the samples, tells how far it got, and stops with
    // ReadingCancelled when its reading is cancelled: before it starts, and after its first read
    // of the file.
    void readersHonourCancel_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("BMP rows") << "rgb24.bmp";
        QTest::newRow("BMP run-length") << "rle8.bmp";
        QTest::newRow("JPEG") << "photo.jpg";
        QTest::newRow("JPEG progressive") << "photo-progressive.jpg";
        QTest::newRow("PNG") << "codecs/rgb8.png";
        QTest::newRow("PNG interlaced with alpha") << "codecs/rgba8-interlaced.png";
        QTest::newRow("TIFF strips") << "codecs/rgb8-lzw.tif";
        QTest::newRow("TIFF planar strips") << "codecs/rgb8-planar-packbits.tif";
        QTest::newRow("TIFF tiles") << "codecs/rgb8-tiled-deflate.tif";
        QTest::newRow("TIFF rendered CMYK") << "codecs/cmyk8.tif";
        QTest::newRow("TIFF float samples read twice") << "codecs/grey-float32.tif";
    }
    // Reads each fixture four times: plainly as the reference, with a control that only follows,
    // with one cancelled beforehand, and with one cancelled during the reading.
    void readersHonourCancel()
    {
        QFETCH(QString, fixture);
        const QString path = fixturePath(fixture);
        const SamplePicture plain = readPictureFile(path);

        ReadingControl followed;
        ReadingNotes notes;
        notes.control = &followed;
        // Being followed must not alter the result, and a finished reading has to arrive at
        // exactly 1000 permille, even where the samples are read twice.
        QCOMPARE(readPictureFile(path, &notes).samples, plain.samples);
        QCOMPARE(followed.permille(), 1000);
        QVERIFY(!followed.cancelled());

        ReadingControl cancelled;
        cancelled.cancel();
        ReadingNotes stopped;
        stopped.control = &cancelled;
        QVERIFY_THROWS_EXCEPTION(ReadingCancelled, readPictureFile(path, &stopped));

        ReadingControl midway;
        ReadingNotes cut;
        cut.control = &midway;
        // Declared after midway, and before the adapters that refer to it, because each of these
        // objects keeps a reference to an earlier one.
        CancellingDevice device(fixtureBytes(fixture), midway);
        DeviceBytes bytes(device);
        DeviceBitmap bitmap(device);
        // Calls the decoders directly, since readPictureFile() takes a path and could not be given
        // the device. The TIFF decoder takes the device itself; the others go through an adapter.
        const auto decode = [&] {
            if (fixture.endsWith(".bmp"))
                decodeBmp(bitmap, &cut);
            else if (fixture.endsWith(".jpg"))
                decodeJpeg(bytes, &cut);
            else if (fixture.endsWith(".png"))
                decodePng(bytes, &cut);
            else
                decodeTiff(device, &cut);
        };
        QVERIFY_THROWS_EXCEPTION(ReadingCancelled, decode());
        // Only the device's first read cancels midway, so this confirms that the decoder had begun
        // to read and did not stop for another reason.
        QVERIFY(device.reads >= 1);
    }
};

// Runs without a GUI application, so no display is needed; QImage works without one. The .moc file
// included below is needed because a class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(OpenPictureTest)
#include "open_picture_test.moc"
