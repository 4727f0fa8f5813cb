// Every prefix of every small picture, mask and marker text fixture, and every single-byte change
// of a set of values at each byte of their headers, either opens or fails with one of the
// program's own messages; a failed open leaves the workspace as it was.
#include "workspace_files/marker_text.h"
#include "workspace_files/mask_bitmap.h"
#include "workspace_files/picture_file.h"
#include "support/fixtures.h"
#include "support/saved_file_checks.h"
#include "support/workspace_pictures.h"
#include "support/workspace_snapshot.h"
#include "core/app_error.h"
#include "model/image_layers.h"
#include "model/edit_history.h"
#include "model/workspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <set>

using namespace spotra;

namespace {

// Fixtures up to this size are swept; the larger ones only repeat what the small ones hold.
constexpr qsizetype SmallFixture = 2048;

enum class Command { OpenPicture, OpenMask, ImportMarkers };

const char *commandName(Command c)
{
    switch (c) {
    case Command::OpenPicture:
        return "open image";
    case Command::OpenMask:
        return "open mask";
    case Command::ImportMarkers:
        return "import markers";
    }
    return "";
}

// The bytes of a bitmap's file and info headers (and bit-field masks, which follow a 40-byte header).
qsizetype bitmapHeaderLength(const QByteArray &b)
{
    if (b.size() < 18)
        return b.size();
    const quint32 infoSize = quint32(uchar(b[14])) | quint32(uchar(b[15])) << 8 | quint32(uchar(b[16])) << 16 |
                             quint32(uchar(b[17])) << 24;
    qsizetype length = 14 + qsizetype(std::min<quint32>(infoSize, 124));
    if (infoSize == 40 && b.size() >= 34 && (uchar(b[30]) == 3 || uchar(b[30]) == 6))
        length += uchar(b[30]) == 3 ? 12 : 16;
    return std::min(length, b.size());
}

// The bytes of a JPEG file up to the end of its first scan header: every marker segment a
// decoder reads before the entropy-coded data.
qsizetype jpegHeaderLength(const QByteArray &b)
{
    qsizetype at = 2;
    while (at + 4 <= b.size()) {
        if (uchar(b[at]) != 0xFF)
            break;
        const uchar marker = uchar(b[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const qsizetype length = qsizetype(uchar(b[at + 2])) << 8 | uchar(b[at + 3]);
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    return std::min(at, b.size());
}

// The bytes of a TIFF file up to the end of its first directory (the whole file when the
// directory lies past its end); the values a directory points to lie in the small fixtures'
// first bytes or right after it.
qsizetype tiffHeaderLength(const QByteArray &b)
{
    if (b.size() < 8)
        return b.size();
    const bool little = b[0] == 'I';
    const auto get = [&](qsizetype at, int bytes) {
        qint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = little ? v | qint64(uchar(b[at + i])) << (8 * i) : v << 8 | uchar(b[at + i]);
        return v;
    };
    const bool big = get(2, 2) == 43;
    const qint64 ifd = big ? (b.size() >= 16 ? get(8, 8) : b.size()) : get(4, 4);
    if (ifd + (big ? 8 : 2) > b.size())
        return b.size();
    const qint64 entries = get(ifd, big ? 8 : 2);
    return std::min<qint64>(b.size(), ifd + (big ? 8 + 20 * entries + 8 : 2 + 12 * entries + 4));
}

// The bytes of a PNG file before its first image data chunk.
qsizetype pngHeaderLength(const QByteArray &b)
{
    qsizetype at = 8;
    while (at + 8 <= b.size() && b.mid(at + 4, 4) != "IDAT")
        at += 12 + (qsizetype(uchar(b[at])) << 24 | qsizetype(uchar(b[at + 1])) << 16 | qsizetype(uchar(b[at + 2])) << 8 |
                    uchar(b[at + 3]));
    return std::min(at, b.size());
}

// The number of pixels a TIFF's first directory declares; 0 when it cannot be read.
qint64 tiffDeclaredPixels(const QByteArray &b)
{
    if (b.size() < 8 || (b[0] != 'I' && b[0] != 'M'))
        return 0;
    const bool little = b[0] == 'I';
    const auto get = [&](qsizetype at, int bytes) {
        qint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = little ? v | qint64(uchar(b[at + i])) << (8 * i) : v << 8 | uchar(b[at + i]);
        return v;
    };
    const bool big = get(2, 2) == 43;
    if (big && b.size() < 16)
        return 0;
    const qint64 ifd = big ? get(8, 8) : get(4, 4);
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, valueAt = big ? 12 : 8;
    if (ifd < 0 || ifd + countBytes > b.size())
        return 0;
    const qint64 entries = get(ifd, countBytes);
    qint64 width = 0, height = 0;
    for (qint64 i = 0; i < entries && ifd + countBytes + (i + 1) * entryBytes <= b.size(); ++i) {
        const qsizetype e = qsizetype(ifd + countBytes + i * entryBytes);
        const qint64 tag = get(e, 2), type = get(e + 2, 2);
        const qint64 value = type == 3 ? get(e + valueAt, 2) : get(e + valueAt, 4);
        if (tag == 256)
            width = value;
        if (tag == 257)
            height = value;
    }
    return width * height;
}

// The number of pixels the header declares, as far as it can be read; 0 when it cannot.
qint64 declaredPixels(const QByteArray &b, bool bitmap)
{
    if (b.startsWith("\x89PNG"))
        return b.size() < 24 ? 0 : (qint64(uchar(b[16])) << 24 | uchar(b[17]) << 16 | uchar(b[18]) << 8 | uchar(b[19])) *
                                       (qint64(uchar(b[20])) << 24 | uchar(b[21]) << 16 | uchar(b[22]) << 8 | uchar(b[23]));
    if (b.startsWith("II") || b.startsWith("MM"))
        return tiffDeclaredPixels(b);
    const auto le = [&](qsizetype at, int bytes) {
        qint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | uchar(b[at + i]);
        return v;
    };
    if (bitmap) {
        if (b.size() < 26)
            return 0;
        if (le(14, 4) == 12)
            return le(18, 2) * le(20, 2);
        return std::abs(qint64(qint32(le(18, 4)))) * std::abs(qint64(qint32(le(22, 4))));
    }
    for (qsizetype at = 2; at + 9 <= b.size();) {
        if (uchar(b[at]) != 0xFF)
            return 0;
        const uchar marker = uchar(b[at + 1]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return (qint64(uchar(b[at + 5])) << 8 | uchar(b[at + 6])) * (qint64(uchar(b[at + 7])) << 8 | uchar(b[at + 8]));
        at += 2 + (qsizetype(uchar(b[at + 2])) << 8 | uchar(b[at + 3]));
    }
    return 0;
}

// Changes that declare a picture between these sizes are left out: the readers accept up to 2^28
// pixels and read such a picture like any other of its size, which costs hundreds of megabytes and
// up to seconds each. Larger ones are refused at once and stay in. Reading large pictures is
// tested with the absurd-size fixtures and by the fuzzers.
constexpr qint64 LargestSweptPicture = qint64(1) << 22;
constexpr qint64 LargestReadPicture = qint64(1) << 28;

// The values each header byte is changed to: the extremes, the sign bit and nearby values, so
// that sizes, offsets, counts and lengths go to zero, to their largest, negative and one off.
QList<uchar> changedValues(uchar original)
{
    const std::set<uchar> values = {0x00, 0xFF, 0x7F, 0x80, uchar(original ^ 0x01), uchar(original ^ 0x02),
                                    uchar(original ^ 0x10), uchar(original ^ 0x80), uchar(original + 1),
                                    uchar(original - 1)};
    QList<uchar> list;
    for (uchar v : values)
        if (v != original)
            list.append(v);
    return list;
}

struct Totals {
    int inputs = 0, opened = 0, refused = 0, large = 0;
};
Totals totals;

} // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    Workspace m_ws;
    WorkspaceSnapshot m_before;

    // A workspace with something in every part a command could spoil: a picture with a name, the
    // grid shown, static markers and markers of every class.
    void prepareWorkspace()
    {
        QImage picture(40, 30, QImage::Format_RGB888);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 6, y * 8, 90));
        setUpAsOpened(m_ws, picture);
        m_ws.openPicture(picture, QStringLiteral("before.bmp"));
        m_ws.setGridShown(true);
        QImage stamp(8, 6, QImage::Format_RGB888);
        stamp.fill(Qt::darkGreen);
        m_ws.layMask(stamp);
        m_ws.addMarker(MarkerClass::R, 3, 4);
        m_ws.addMarker(MarkerClass::G, 20, 10);
        m_ws.addMarker(MarkerClass::B, 39, 29);
        m_ws.addMarker(MarkerClass::K, 0, 29);
        m_ws.resizeMarkers(12);
        m_ws.setCurrentClass(MarkerClass::B);
        m_before = WorkspaceSnapshot::of(m_ws);
    }

    // Runs the command on bytes written to a file with the given extension. Returns the first
    // problem, described with what, or "".
    QString tryInput(Command command, const QByteArray &bytes, const QString &extension, const QString &what)
    {
        const QString path = m_dir.filePath(QStringLiteral("input") + extension);
        // A new file each time: ext4 writes a file truncated and written again out at once.
        QFile::remove(path);
        putFileBytes(path, bytes);
        ++totals.inputs;
        const int markersBefore = m_ws.store().markerCount();
        QString message;
        try {
            switch (command) {
            case Command::OpenPicture:
                openPictureFile(m_ws, path);
                break;
            case Command::OpenMask:
                openMaskBitmap(m_ws, path);
                break;
            case Command::ImportMarkers:
                importMarkerText(m_ws, path);
                break;
            }
        } catch (const AppError &e) {
            message = e.message();
        } catch (const std::exception &e) {
            return QStringLiteral("%1 of %2 threw \"%3\"").arg(commandName(command), what, e.what());
        }
        const auto problem = [&](const QString &text) {
            return QStringLiteral("%1 of %2: %3").arg(commandName(command), what, text);
        };
        if (!message.isEmpty() && !isProgramMessage(message))
            return problem(QStringLiteral("failed with \"%1\", which is not the program's").arg(message));
        message.isEmpty() ? ++totals.opened : ++totals.refused;

        QString difference;
        switch (command) {
        case Command::OpenPicture:
            if (message.isEmpty()) {
                if (m_ws.layers().base.isNull() ||
                    (!m_ws.layers().staticLayer.isNull() && m_ws.layers().staticLayer.size() != m_ws.layers().base.size()) ||
                    m_ws.store().markerCount() != 0 || m_ws.pictureFileName() != path)
                    return problem(QStringLiteral("opened into an inconsistent workspace"));
                prepareWorkspace();
                return {};
            }
            difference = m_before.differenceIn(m_ws);
            break;
        case Command::OpenMask: {
            // Only the static layer may change, and only when the mask opens.
            WorkspaceSnapshot expected = m_before;
            if (message.isEmpty())
                expected.staticLayer = m_ws.layers().staticLayer;
            difference = expected.differenceIn(m_ws);
            if (message.isEmpty() && difference.isEmpty())
                prepareWorkspace();
            break;
        }
        case Command::ImportMarkers: {
            // Markers go in behind the old ones, line by line; the rest stays.
            if (m_ws.store().markerCount() < markersBefore)
                return problem(QStringLiteral("markers were lost"));
            int sum = 0;
            for (MarkerClass c : AllMarkerClasses)
                sum += m_ws.store().classCount(c);
            if (sum != m_ws.store().markerCount())
                return problem(QStringLiteral("the class counts add up to %1 for %2 markers").arg(sum).arg(m_ws.store().markerCount()));
            for (int i = 0; i < markersBefore && difference.isEmpty(); ++i) {
                const Marker &now = m_ws.store().markers()[size_t(i)], &was = m_before.markers[size_t(i)];
                if (now.cls != was.cls || now.left != was.left || now.top != was.top)
                    difference = QStringLiteral("marker %1 changed").arg(i + 1);
            }
            WorkspaceSnapshot expected = m_before;
            expected.markers = m_ws.store().markers();
            expected.counts = m_ws.store().classCounts();
            if (difference.isEmpty())
                difference = expected.differenceIn(m_ws);
            if (m_ws.store().markerCount() != markersBefore)
                prepareWorkspace();
            break;
        }
        }
        if (!difference.isEmpty())
            return problem(message.isEmpty() ? difference : QStringLiteral("failed with \"%1\" but %2").arg(message, difference));
        return {};
    }

    // Every prefix, then each changed value at each header byte.
    QString sweep(Command command, const QByteArray &bytes, const QString &extension, qsizetype headerLength)
    {
        for (qsizetype length = 0; length < bytes.size(); ++length) {
            const QString problem = tryInput(command, bytes.left(length), extension,
                                             QStringLiteral("the first %1 bytes").arg(length));
            if (!problem.isEmpty())
                return problem;
        }
        for (qsizetype at = 0; at < headerLength; ++at) {
            for (uchar value : changedValues(uchar(bytes[at]))) {
                QByteArray changed = bytes;
                changed[at] = char(value);
                const qint64 pixels = command == Command::ImportMarkers ? 0 : declaredPixels(changed, extension == QLatin1String(".bmp"));
                if (pixels > LargestSweptPicture && pixels <= LargestReadPicture) {
                    ++totals.large;
                    continue;
                }
                const QString problem = tryInput(command, changed, extension,
                                                 QStringLiteral("the file with byte %1 set to 0x%2").arg(at).arg(value, 2, 16, QLatin1Char('0')));
                if (!problem.isEmpty())
                    return problem;
            }
        }
        return {};
    }

    static QStringList smallFixtures(const QStringList &patterns)
    {
        QStringList names;
        const QDir data(fixturePath(QString()));
        for (const QFileInfo &info : data.entryInfoList(patterns, QDir::Files, QDir::Name))
            if (info.size() <= SmallFixture)
                names << info.fileName();
        return names;
    }

    // Every damaged form of the picture fixture, opened as a picture (and a bitmap as a mask too).
    void sweepPicture(const QString &fixture)
    {
        const QByteArray bytes = fixtureBytes(fixture);
        const bool bitmap = fixture.endsWith(QLatin1String(".bmp"));
        const QString extension = fixture.mid(fixture.lastIndexOf(QLatin1Char('.')));
        const qsizetype header = bitmap ? bitmapHeaderLength(bytes)
                                 : extension == QLatin1String(".tif") ? tiffHeaderLength(bytes)
                                 : extension == QLatin1String(".png") ? pngHeaderLength(bytes)
                                                                      : jpegHeaderLength(bytes);
        VERIFY_NO_PROBLEM(sweep(Command::OpenPicture, bytes, extension, header));
        if (bitmap)
            VERIFY_NO_PROBLEM(sweep(Command::OpenMask, bytes, extension, header));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        prepareWorkspace();
    }

    // The sweep is split in two test functions, which the build runs as two tests side by side.
    void bitmapsAndJpegs_data()
    {
        QTest::addColumn<QString>("fixture");
        const QStringList names = smallFixtures({QStringLiteral("*.bmp"), QStringLiteral("*.jpg")});
        QVERIFY(names.size() >= 30);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void bitmapsAndJpegs()
    {
        QFETCH(QString, fixture);
        sweepPicture(fixture);
    }

    void tiffsAndPngs_data()
    {
        QTest::addColumn<QString>("fixture");
        QStringList names;
        for (const QString &name : QDir(fixturePath(QStringLiteral("codecs"))).entryList({QStringLiteral("*.tif"), QStringLiteral("*.png")}, QDir::Files, QDir::Name))
            if (QFileInfo(fixturePath(QStringLiteral("codecs/") + name)).size() <= SmallFixture)
                names << QStringLiteral("codecs/") + name;
        QVERIFY(names.size() >= 20);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void tiffsAndPngs()
    {
        QFETCH(QString, fixture);
        sweepPicture(fixture);
    }

    void markerText_data()
    {
        QTest::addColumn<QString>("fixture");
        const QStringList names = smallFixtures({QStringLiteral("*.txt")});
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }
    void markerText()
    {
        QFETCH(QString, fixture);
        const QByteArray bytes = fixtureBytes(fixture);
        // The whole file is header-sized: every byte of it is changed.
        VERIFY_NO_PROBLEM(sweep(Command::ImportMarkers, bytes, QStringLiteral(".txt"), bytes.size()));
    }

    void cleanupTestCase()
    {
        qInfo("swept %d inputs: %d opened, %d refused with the program's message; %d changes declaring "
              "%lld to %lld pixels left out", totals.inputs, totals.opened, totals.refused, totals.large, LargestSweptPicture,
              LargestReadPicture);
    }
};

QTEST_GUILESS_MAIN(DamagedFilesTest)
#include "damaged_files_test.moc"
