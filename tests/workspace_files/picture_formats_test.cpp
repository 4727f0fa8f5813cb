#include "workspace_files/picture_file.h"
#include "workspace_files/picture_formats.h"
#include "support/checks.h"
#include "support/saved_file_checks.h"

#include <QDir>

#include <QTemporaryDir>
#include <QTest>

#include <type_traits>

using namespace spotra;

namespace {

QString formatName(const PictureFormat *format)
{
    return format ? QString::fromLatin1(format->name) : QString();
}

// A picture with a different colour in each quarter, so that a reader that turns or mirrors it
// is seen.
QImage quarters(QSize size)
{
    QImage picture(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, x < size.width() / 2 ? (y < size.height() / 2 ? 0xff2040a0 : 0xffe0e0e0)
                                                        : (y < size.height() / 2 ? 0xff000000 : 0xff30c050));
    return picture;
}

} // namespace

class PictureFormatsTest : public QObject {
    Q_OBJECT

private slots:
    // A name chooses its format by its extension in any case of ASCII letters; every other name,
    // and a name without extension, is JPEG's.
    void nameChoosesTheFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::newRow("bmp") << "/a/b.bmp" << "BMP";
        QTest::newRow("BMP") << "b.BMP" << "BMP";
        QTest::newRow("Png") << "b.Png" << "PNG";
        QTest::newRow("tif") << "scan.tif" << "TIFF";
        QTest::newRow("TIFF") << "scan.TIFF" << "TIFF";
        QTest::newRow("jpeg") << "photo.jpeg" << "JPEG";
        QTest::newRow("other") << "notes.txt" << "JPEG";
        QTest::newRow("none") << "plain" << "JPEG";
        QTest::newRow("dot in the folder only") << "/a.png/plain" << "JPEG";
        QTest::newRow("pattern's own letters only") << "b.bmpx" << "JPEG";
    }
    void nameChoosesTheFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, format);
        QCOMPARE(formatName(&pictureFormatOfName(name)), format);
    }

    // The study and the drop rule list a file as a picture by the same patterns as the dialog.
    void supportedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        QTest::newRow("jpg") << "a.jpg" << true;
        QTest::newRow("JPEG") << "/x/A.JPEG" << true;
        QTest::newRow("bmp") << "a.bmp" << true;
        QTest::newRow("png") << "a.PNG" << true;
        QTest::newRow("tiff") << "a.tiff" << true;
        QTest::newRow("text") << "a.txt" << false;
        QTest::newRow("picture name in the folder only") << "/a.jpg/b" << false;
        QTest::newRow("none") << "jpg" << false;
    }
    void supportedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(isSupportedPictureName(name), supported);
        QCOMPARE(supportedPicturePatterns(),
                 (QStringList{"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.tif", "*.tiff"}));
    }

    // Every format's writer and reader go together: what a row writes, the same row reads back,
    // its file is found by its signature where the format has one, and each of its patterns
    // names it.
    void everyRowReadsWhatItWrites_data()
    {
        QTest::addColumn<int>("row");
        for (qsizetype i = 0; i < pictureFormats().size(); ++i)
            QTest::newRow(pictureFormats()[i].name) << int(i);
    }
    void everyRowReadsWhatItWrites()
    {
        QFETCH(int, row);
        const PictureFormat &format = pictureFormats()[row];
        static_assert(std::is_same_v<decltype(format.read(QString(), nullptr)), SamplePicture>);
        const QImage picture = quarters(QSize(48, 32));
        QTemporaryDir dir;
        for (const QString &pattern : format.patterns) {
            const QString path = dir.filePath(QStringLiteral("picture") + pattern.mid(1));
            QCOMPARE(&pictureFormatOfName(path), &format);
            format.write(path, picture.size(), [&](const QRect &area, QImage &band) {
                for (int y = 0; y < area.height(); ++y)
                    for (int x = 0; x < area.width(); ++x)
                        band.setPixel(x, y, picture.pixel(area.left() + x, area.top() + y));
            });
            const SamplePicture read = format.read(path, nullptr);
            QCOMPARE(read.pageCount, 1);
            QCOMPARE(read.samples.size(), picture.size());
            // JPEG is lossy: each quarter's middle is compared within a margin.
            for (QPoint p : {QPoint(12, 8), QPoint(36, 8), QPoint(12, 24), QPoint(36, 24)}) {
                const QRgb got = read.samples.pixel(p), want = picture.pixel(p);
                QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 6 && qAbs(qGreen(got) - qGreen(want)) <= 6
                             && qAbs(qBlue(got) - qBlue(want)) <= 6,
                         qPrintable(QStringLiteral("%1 at (%2, %3): %4, wanted %5")
                                        .arg(path).arg(p.x()).arg(p.y()).arg(got, 8, 16).arg(want, 8, 16)));
            }
            const PictureFormat *signedFormat = formatSignedBy(fileBytes(path).first(SignatureLength));
            QCOMPARE(formatName(signedFormat), format.hasSignature ? formatName(&format) : QString());
            QCOMPARE(hasPictureSignature(path), format.hasSignature != nullptr);
        }
    }

    // A file whose first bytes cannot be read is no file without a signature: the read error is
    // told. (/proc/self/mem is a regular file whose first page cannot be read.)
    void signatureReadErrorIsTold()
    {
        QCOMPARE(errorOf([] { hasPictureSignature(QStringLiteral("/proc/self/mem")); }),
                 QStringLiteral("Stream read error: Input/output error"));
        const QString missing = QDir::temp().filePath(QStringLiteral("no-such-picture-here.png"));
        QCOMPARE(errorOf([&] { hasPictureSignature(missing); }),
                 QStringLiteral("Cannot open file %1: No such file or directory").arg(missing));
    }
};

QTEST_GUILESS_MAIN(PictureFormatsTest)
#include "picture_formats_test.moc"
