#include "analysis/count_comparison.h"
#include "analysis/object_detector.h"
#include "core/app_error.h"
#include "support/detection_set.h"

#include <QTest>

#include <cmath>
#include <random>
#include <thread>

using namespace spotra;

namespace {

// Scores found centres against the true ones with the count comparison (all as class R).
struct Score {
    double precision = 0, recall = 0, f1 = 0;
    int matched = 0;
};

Score scoreCentres(const std::vector<QPoint> &found, const std::vector<QPoint> &truth, double radius)
{
    const auto asMarkers = [](const std::vector<QPoint> &points) {
        std::vector<MarkerCentre> markers;
        for (QPoint p : points)
            markers.push_back({MarkerClass::R, p.x(), p.y()});
        return markers;
    };
    const AgreementCounts counts = compareCounts(asMarkers(truth), asMarkers(found), radius).total();
    return {counts.precision().value_or(0), counts.recall().value_or(0), counts.f1().value_or(0), counts.matched};
}

// A soft-edged disk of the given diameter and contrast added to every channel selected by mask.
void addDisk(QImage &img, QPointF c, double diameter, int contrast, unsigned channelMask = 7)
{
    const double r = diameter / 2;
    for (int y = std::max(0, int(c.y() - r - 1)); y <= std::min(img.height() - 1, int(c.y() + r + 1)); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = std::max(0, int(c.x() - r - 1)); x <= std::min(img.width() - 1, int(c.x() + r + 1)); ++x) {
            const double cover = std::clamp(r - std::hypot(x - c.x(), y - c.y()) + 0.5, 0.0, 1.0);
            for (int ch = 0; ch < 3; ++ch)
                if (channelMask & (1u << ch))
                    row[3 * x + ch] = uchar(std::clamp(int(std::lround(row[3 * x + ch] + contrast * cover)), 0, 255));
        }
    }
}

// A soft-edged bar of the given width from a to b (a disk where a == b), its pixels raised to
// ground + contrast where it covers them wholly; what lies there already is kept where brighter.
void addBar(QImage &img, QPointF a, QPointF b, double width, int ground, int contrast)
{
    const double r = width / 2;
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const QPointF p(x, y);
            const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
            const QPointF d = p - (a + t * ab);
            const double cover = std::clamp(r - std::hypot(d.x(), d.y()) + 0.5, 0.0, 1.0);
            const int v = int(std::lround(ground + contrast * cover));
            for (int ch = 0; ch < 3; ++ch)
                row[3 * x + ch] = uchar(std::max<int>(row[3 * x + ch], v));
        }
    }
}

QImage plainPicture(int w, int h, int grey)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(grey, grey, grey));
    return img;
}

void addNoise(QImage &img, double sigma, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sigma);
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < 3 * img.width(); x += 3) {
            const int n = int(std::lround(noise(rng)));
            for (int ch = 0; ch < 3; ++ch)
                row[x + ch] = uchar(std::clamp(row[x + ch] + n, 0, 255));
        }
    }
}

// Centres on a jittered lattice, `spacing` apart, kept `border` from the edges.
std::vector<QPoint> lattice(QSize size, int spacing, int border, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-spacing / 6, spacing / 6);
    std::vector<QPoint> points;
    for (int y = border; y <= size.height() - border; y += spacing)
        for (int x = border; x <= size.width() - border; x += spacing)
            points.emplace_back(x + jitter(rng), y + jitter(rng));
    return points;
}

struct Dataset {
    QImage picture;
    std::vector<QPoint> centres;
};

// The development pictures: a grey picture and its expert centres (a marker text file).
Dataset developmentPicture(const QString &name)
{
    const QString folder = QStringLiteral(SPOTRA_NUCLEI_DATA);
    Dataset d;
    d.picture = QImage(folder + "/" + name + ".bmp").convertToFormat(QImage::Format_RGB888);
    QFile file(folder + "/" + name + ".centres.txt");
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "R")
                d.centres.emplace_back(parts[1].toInt(), parts[2].toInt());
        }
    return d;
}

} // namespace

class ObjectDetectorTest : public QObject {
    Q_OBJECT
private slots:
    void findsKnownObjects_data();
    void findsKnownObjects();
    void holdsItsQualityOnTheDetectionSet_data();
    void holdsItsQualityOnTheDetectionSet();
    void holdsItsQualityOnTheDevelopmentPictures_data();
    void holdsItsQualityOnTheDevelopmentPictures();
    void refusesDiametersOutsideThePicture_data();
    void refusesDiametersOutsideThePicture();
    void endsQuicklyOnPicturesWithoutObjects_data();
    void endsQuicklyOnPicturesWithoutObjects();
    void searchesOnlyTheArea();
    void sensitivityAddsFainterObjects();
    void guessesThePolarity();
    void cancellingEndsEarlyWithNothing();
    void keptBuffersChangeNothing();
    void everyCodePathFindsTheSame_data();
    void everyCodePathFindsTheSame();
};

void ObjectDetectorTest::findsKnownObjects_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("channel");
    QTest::addColumn<std::vector<QPoint>>("centres");
    // How far a found centre may lie from the true one, in diameters.
    QTest::addColumn<double>("reach");

    const QSize size(300, 220);
    const auto bright = int(ObjectPolarity::BrightOnDark);
    const auto brightness = int(PictureChannel::Brightness);
    {
        QImage img = plainPicture(size.width(), size.height(), 30);
        const auto c = lattice(size, 40, 20, 1);
        for (QPoint p : c)
            addDisk(img, p, 14, 120);
        QTest::newRow("separated") << img << 14 << bright << brightness << c << 0.25;
    }
    {
        // Pairs and rows of disks that touch: centres one diameter apart.
        QImage img = plainPicture(size.width(), size.height(), 30);
        std::vector<QPoint> c;
        for (int y = 30; y < 200; y += 50)
            for (int x = 25; x + 16 < 290; x += 16)
                c.emplace_back(x + (y / 50) * 3, y);
        for (QPoint p : c)
            addDisk(img, p, 16, 110);
        QTest::newRow("touching") << img << 16 << bright << brightness << c << 0.25;
    }
    {
        // An uneven ground: rising from left to right, with a bright middle as under uneven
        // lighting; objects 60 above it.
        QImage img(size, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const double dx = x - 150.0, dy = y - 110.0;
                const int g = 10 + 100 * x / img.width() + int(70 * std::exp(-(dx * dx + dy * dy) / (2 * 90.0 * 90.0)));
                std::fill_n(img.scanLine(y) + 3 * x, 3, uchar(g));
            }
        const auto c = lattice(size, 45, 25, 2);
        for (QPoint p : c)
            addDisk(img, p, 12, 60);
        QTest::newRow("gradient ground") << img << 12 << bright << brightness << c << 0.25;
    }
    {
        QImage img = plainPicture(size.width(), size.height(), 60);
        const auto c = lattice(size, 42, 22, 3);
        for (QPoint p : c)
            addDisk(img, p, 18, 70);
        addNoise(img, 20, 4);
        QTest::newRow("noise") << img << 18 << bright << brightness << c << 0.25;
    }
    {
        QImage img = plainPicture(size.width(), size.height(), 220);
        const auto c = lattice(size, 35, 18, 5);
        for (QPoint p : c)
            addDisk(img, p, 10, -150);
        addNoise(img, 6, 6);
        QTest::newRow("dark on bright") << img << 10 << int(ObjectPolarity::DarkOnBright) << brightness << c << 0.25;
    }
    {
        // Red objects among green ones of the same size: the red channel shows only the red ones.
        QImage img = plainPicture(size.width(), size.height(), 20);
        const auto c = lattice(size, 50, 25, 7);
        for (QPoint p : c) {
            addDisk(img, p, 14, 150, 1);
            addDisk(img, p + QPoint(25, 0), 14, 150, 2);
        }
        QTest::newRow("one colour channel") << img << 14 << bright << int(PictureChannel::Red) << c << 0.25;
    }
    {
        // Objects of half and twice the diameter count too.
        QImage img = plainPicture(size.width(), size.height(), 40);
        const std::vector<QPoint> c{{50, 50}, {150, 60}, {240, 150}, {60, 160}};
        const double diameters[] = {7, 28, 14, 20};
        for (size_t i = 0; i < c.size(); ++i)
            addDisk(img, c[i], diameters[i], 100);
        QTest::newRow("half to twice the diameter") << img << 14 << bright << brightness << c << 0.25;
    }
    {
        // Objects up to twice the diameter with grainy insides (bright specks a quarter of the
        // diameter across, some brighter than the object's middle): one proposal each.
        QImage img = plainPicture(size.width(), size.height(), 30);
        const std::vector<QPoint> c{{60, 60}, {170, 70}, {250, 160}, {90, 160}, {240, 50}};
        const double diameters[] = {28, 24, 28, 20, 26};
        std::mt19937 rng(12);
        std::uniform_real_distribution<double> unit(0, 1);
        for (size_t i = 0; i < c.size(); ++i) {
            addDisk(img, c[i], diameters[i], 60);
            for (int k = 0; k < 6; ++k) {
                const double angle = 2 * M_PI * unit(rng), reach = 0.3 * diameters[i] * unit(rng);
                addDisk(img, QPointF(c[i]) + reach * QPointF(std::cos(angle), std::sin(angle)), 3.5, 70);
            }
        }
        addNoise(img, 3, 13);
        QTest::newRow("grainy objects up to twice the diameter") << img << 14 << bright << brightness << c << 0.25;
    }
    {
        // Bars two and a half times as long as wide are one object each, though the ends of each respond apart.
        QImage img = plainPicture(size.width(), size.height(), 30);
        std::vector<QPoint> c;
        for (int y = 40; y < 200; y += 60)
            for (int x = 40; x < 280; x += 60) {
                const bool upright = (x / 60 + y / 60) % 2 == 0;
                const QPointF half = upright ? QPointF(0, 10) : QPointF(10, 0);
                addBar(img, QPointF(x, y) - half, QPointF(x, y) + half, 14, 30, 120);
                c.emplace_back(x, y);
            }
        addNoise(img, 3, 12);
        // Either end of the bar's spine is on the object.
        QTest::newRow("elongated") << img << 14 << bright << brightness << c << 11.0 / 14;
    }
    {
        // A ground brightening towards every edge, most at the corners (a dark-field picture's
        // vignette turned round): mirrored at the edge it would make a blob of each corner.
        // Objects cut by the edge with most of themselves inside count.
        QImage img(size, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const double dx = (x - 150.0) / 150.0, dy = (y - 110.0) / 110.0;
                std::fill_n(img.scanLine(y) + 3 * x, 3, uchar(20 + 45 * (dx * dx + dy * dy)));
            }
        std::vector<QPoint> c = lattice(size, 60, 50, 4);
        c.insert(c.end(), {{80, 4}, {210, 215}, {3, 120}, {296, 70}});
        for (QPoint p : c)
            addDisk(img, p, 16, 70);
        addNoise(img, 3, 10);
        QTest::newRow("ground rising to the edges") << img << 16 << bright << brightness << c << 0.25;
    }
    {
        // Crowded: objects of uneven brightness over more than a third of the picture, a few
        // pixels apart, as nuclei in a dense culture.
        QImage img = plainPicture(size.width(), size.height(), 30);
        std::vector<QPoint> c;
        std::mt19937 rng(8);
        for (int y = 20; y < size.height() - 10; y += 28)
            for (int x = 20; x < size.width() - 10; x += 28) {
                c.emplace_back(x, y);
                addDisk(img, c.back(), 21, 60 + int(rng() % 120));
            }
        addNoise(img, 4, 9);
        QTest::newRow("crowded") << img << 20 << bright << brightness << c << 0.25;
    }
}

void ObjectDetectorTest::findsKnownObjects()
{
    QFETCH(QImage, picture);
    QFETCH(int, diameter);
    QFETCH(int, objects);
    QFETCH(int, channel);
    QFETCH(std::vector<QPoint>, centres);
    QFETCH(double, reach);
    DetectionSettings settings;
    settings.diameter = diameter;
    settings.objects = ObjectPolarity(objects);
    settings.channel = PictureChannel(channel);
    const auto found = detectObjects(picture, settings);
    const Score s = scoreCentres(found, centres, diameter * reach);
    QCOMPARE(found.size(), centres.size());
    QCOMPARE(size_t(s.matched), centres.size());
}

// The generated set, the eight pictures of each kind the settings were chosen on, with the
// default settings and only the diameter given: floors a little below what the detector reaches,
// so that a fault breaking one kind fails its row. Every kind but the textured ones holds F1 0.9;
// a shaded ground reaching the edge gives no proposal there (a dark one and bands along the edge
// one or two in eight pictures); objects get at most 1.05 proposals each (those of half to twice
// the diameter, with grainy insides, 1.12); on textured grounds precision and recall hold 0.7.
void ObjectDetectorTest::holdsItsQualityOnTheDetectionSet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("recall");
    QTest::addColumn<double>("f1");
    QTest::addColumn<double>("perObject"); // at most
    QTest::addColumn<int>("strayAtEdge");  // at most
    const auto row = [](DetectionSetKind kind, double p, double r, double f1, double perObject, int stray) {
        QTest::newRow(qPrintable(detectionSetKindName(kind))) << int(kind) << p << r << f1 << perObject << stray;
    };
    row(DetectionSetKind::Shaded, 0.97, 0.95, 0.95, 1.05, 0);
    row(DetectionSetKind::DarkShaded, 0.98, 0.98, 0.98, 1.05, 2);
    row(DetectionSetKind::Sizes, 0.87, 0.96, 0.92, 1.12, 24);
    row(DetectionSetKind::Touching, 0.97, 0.86, 0.91, 1.05, 0);
    row(DetectionSetKind::EdgeBands, 0.97, 0.98, 0.98, 1.05, 3);
    row(DetectionSetKind::NoiseJpeg, 0.97, 0.97, 0.97, 1.05, 1);
    row(DetectionSetKind::Deep, 0.97, 0.97, 0.97, 1.05, 1);
    row(DetectionSetKind::FineTexture, 0.80, 0.95, 0.87, 1.05, 100);
    row(DetectionSetKind::CoarseTexture, 0.72, 0.95, 0.83, 1.05, 150);
}

void ObjectDetectorTest::holdsItsQualityOnTheDetectionSet()
{
    QFETCH(int, kind);
    QFETCH(double, precision);
    QFETCH(double, recall);
    QFETCH(double, f1);
    QFETCH(double, perObject);
    QFETCH(int, strayAtEdge);
    DetectionScore total;
    for (unsigned seed = 1; seed <= 8; ++seed)
        total += detectAndScore(makeDetectionSetPicture(DetectionSetKind(kind), seed));
    qInfo("precision %.3f recall %.3f F1 %.3f, %.2f proposals an object, %d at the edge", total.precision(),
          total.recall(), total.f1(), total.proposalsPerObject(), total.strayAtEdge);
    QVERIFY(total.objects > 100);
    QVERIFY(total.precision() >= precision);
    QVERIFY(total.recall() >= recall);
    QVERIFY(total.f1() >= f1);
    QVERIFY(total.proposalsPerObject() <= perObject);
    QVERIFY(total.strayAtEdge <= strayAtEdge);
}

void ObjectDetectorTest::holdsItsQualityOnTheDevelopmentPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<double>("precision");
    QTest::addColumn<double>("recall");
    QTest::addColumn<double>("f1");
    // The quality asked of the default settings, where only the diameter is given: at least
    // precision 0.95 / recall 0.90 / F1 0.93 on the first and 0.92 / 0.85 / 0.88 on the second;
    // above that, the level reached is kept from falling.
    QTest::newRow("nuclei-512") << "nuclei-512" << 24 << 0.95 << 0.90 << 0.93;
    QTest::newRow("nuclei-256") << "nuclei-256" << 9 << 0.92 << 0.88 << 0.91;
}

// The filters run on the widest vector unit the processor has; each narrower one this processor
// runs must find exactly the same centres in the same order, and an unknown or missing path is
// refused without changing the one in use.
void ObjectDetectorTest::everyCodePathFindsTheSame_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("diameter");
    QTest::newRow("nuclei-512") << "nuclei-512" << 24;
    QTest::newRow("nuclei-256") << "nuclei-256" << 9;
}

void ObjectDetectorTest::everyCodePathFindsTheSame()
{
    QFETCH(QString, name);
    QFETCH(int, diameter);
    const Dataset data = developmentPicture(name);
    QVERIFY2(!data.picture.isNull(), "the development pictures are missing");
    DetectionSettings settings;
    settings.diameter = diameter;
    settings.objects = guessObjectPolarity(data.picture);
    const DetectorCodePath widest = detectorCodePath();
    const std::vector<QPoint> expected = detectObjects(data.picture, settings);
    QVERIFY(!expected.empty());
    int compared = 0;
    for (const DetectorCodePath path : {DetectorCodePath::Avx512, DetectorCodePath::Avx2, DetectorCodePath::Sse2, DetectorCodePath::Plain}) {
        if (!useDetectorCodePath(path))
            continue;
        ++compared;
        const std::vector<QPoint> found = detectObjects(data.picture, settings);
        QVERIFY2(found == expected, qPrintable(detectorCodePathName(path)));
    }
    QVERIFY(useDetectorCodePath(widest));
    QVERIFY(compared >= 1);
    QCOMPARE(detectorCodePathNamed(QStringLiteral("avx3")), std::nullopt);
    QCOMPARE(detectorCodePathNamed(detectorCodePathName(widest)), widest);
    qInfo("paths compared: %d, widest %s", compared, qPrintable(detectorCodePathName(widest)));
}

void ObjectDetectorTest::holdsItsQualityOnTheDevelopmentPictures()
{
    QFETCH(QString, name);
    QFETCH(int, diameter);
    QFETCH(double, precision);
    QFETCH(double, recall);
    QFETCH(double, f1);
    const Dataset data = developmentPicture(name);
    QVERIFY2(!data.picture.isNull() && !data.centres.empty(), "the development pictures are missing");
    DetectionSettings settings;
    settings.diameter = diameter;
    settings.objects = guessObjectPolarity(data.picture);
    const auto found = detectObjects(data.picture, settings);
    const Score s = scoreCentres(found, data.centres, diameter / 2.0);
    qInfo("%s: precision %.3f recall %.3f F1 %.3f", qPrintable(name), s.precision, s.recall, s.f1);
    QVERIFY(s.precision >= precision);
    QVERIFY(s.recall >= recall);
    QVERIFY(s.f1 >= f1);
}

void ObjectDetectorTest::refusesDiametersOutsideThePicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<QString>("message");
    QTest::newRow("below 3") << QSize(100, 100) << 2 << "The object diameter must be from 3 to 50 pixels";
    QTest::newRow("above half the shorter side")
        << QSize(300, 81) << 41 << "The object diameter must be from 3 to 40 pixels";
    QTest::newRow("negative") << QSize(100, 100) << -5 << "The object diameter must be from 3 to 50 pixels";
    QTest::newRow("1 x 1") << QSize(1, 1) << 3 << "The picture is too small to find objects of 3 pixels or more in";
}

void ObjectDetectorTest::refusesDiametersOutsideThePicture()
{
    QFETCH(QSize, size);
    QFETCH(int, diameter);
    QFETCH(QString, message);
    const QImage picture = plainPicture(size.width(), size.height(), 0);
    DetectionSettings settings;
    settings.diameter = diameter;
    try {
        detectObjects(picture, settings);
        QFAIL("no failure");
    } catch (const AppError &e) {
        QCOMPARE(e.message(), message);
    }
    // The largest diameter allowed is searched for.
    settings.diameter = maxObjectDiameter(size);
    if (settings.diameter >= 3)
        QVERIFY(detectObjects(picture, settings).empty());
}

void ObjectDetectorTest::endsQuicklyOnPicturesWithoutObjects_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("atMost");
    QTest::newRow("constant") << plainPicture(2000, 1500, 128) << 20 << 0;
    QImage noise = plainPicture(1000, 800, 128);
    addNoise(noise, 60, 11);
    QTest::newRow("pure noise") << noise << 10 << 0;
    QTest::newRow("pure noise, smallest diameter") << noise << 3 << 0;
    QImage bits(600, 400, QImage::Format_RGB888);
    std::mt19937 rng(12);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < 3 * bits.width(); ++x)
            bits.scanLine(y)[x] = uchar(rng() & 1 ? 255 : 0);
    QTest::newRow("pure noise, black and white") << bits << 6 << 0;
}

void ObjectDetectorTest::endsQuicklyOnPicturesWithoutObjects()
{
    QFETCH(QImage, picture);
    QFETCH(int, diameter);
    QFETCH(int, atMost);
    DetectionSettings settings;
    settings.diameter = diameter;
    // A search that does not end fails on the test's time limit; how fast it ends is the detector
    // benchmark's to say, not a clock's in a test that may run under the sanitizers.
    const auto found = detectObjects(picture, settings);
    QVERIFY2(int(found.size()) <= atMost, qPrintable(QString::number(found.size())));
}

void ObjectDetectorTest::searchesOnlyTheArea()
{
    QImage img = plainPicture(400, 300, 20);
    const auto c = lattice(img.size(), 40, 20, 9);
    for (QPoint p : c)
        addDisk(img, p, 12, 150);
    DetectionSettings settings;
    settings.diameter = 12;
    const QRect area(95, 55, 170, 130);
    const auto found = detectObjects(img, settings, area);
    std::vector<QPoint> inside;
    for (QPoint p : c)
        if (area.adjusted(6, 6, -6, -6).contains(p))
            inside.push_back(p);
    for (QPoint p : found)
        QVERIFY(area.contains(p));
    QCOMPARE(scoreCentres(found, inside, 3).matched, int(inside.size()));
}

void ObjectDetectorTest::sensitivityAddsFainterObjects()
{
    // Strong objects and faint ones at a tenth of their contrast: the default proposes the strong
    // ones only, the highest sensitivity the faint ones too.
    QImage img = plainPicture(400, 200, 20);
    std::vector<QPoint> strong, all;
    for (int x = 30; x < 370; x += 60) {
        strong.emplace_back(x, 50);
        all.emplace_back(x, 50);
        all.emplace_back(x + 20, 150);
        addDisk(img, {double(x), 50}, 14, 200);
        addDisk(img, {double(x + 20), 150}, 14, 8);
    }
    DetectionSettings settings;
    settings.diameter = 14;
    QCOMPARE(scoreCentres(detectObjects(img, settings), strong, 3).precision, 1.0);
    settings.sensitivity = DetectionSettings::MaxSensitivity;
    const auto found = detectObjects(img, settings);
    QCOMPARE(found.size(), all.size());
    QCOMPARE(scoreCentres(found, all, 3).matched, int(all.size()));
    settings.sensitivity = DetectionSettings::MinSensitivity;
    QVERIFY(detectObjects(img, settings).size() <= strong.size());
}

void ObjectDetectorTest::guessesThePolarity()
{
    QImage fluorescence = plainPicture(200, 200, 15);
    QImage stained = plainPicture(200, 200, 230);
    for (QPoint p : lattice(fluorescence.size(), 40, 20, 13)) {
        addDisk(fluorescence, p, 16, 180);
        addDisk(stained, p, 16, -160);
    }
    QCOMPARE(guessObjectPolarity(fluorescence), ObjectPolarity::BrightOnDark);
    QCOMPARE(guessObjectPolarity(stained), ObjectPolarity::DarkOnBright);
    // In the blue channel the stained picture has bright objects only where the stain is yellow.
    QImage yellow = plainPicture(200, 200, 20);
    for (QPoint p : lattice(yellow.size(), 40, 20, 14))
        addDisk(yellow, p, 16, 200, 3);
    QCOMPARE(guessObjectPolarity(yellow, PictureChannel::Red), ObjectPolarity::BrightOnDark);
}

void ObjectDetectorTest::cancellingEndsEarlyWithNothing()
{
    QImage img = plainPicture(3000, 2000, 20);
    for (QPoint p : lattice(img.size(), 40, 20, 15))
        addDisk(img, p, 12, 150);
    DetectionSettings settings;
    settings.diameter = 12;
    std::atomic<bool> cancel{false};
    std::atomic<int> calls{0}, total{0};
    DetectionControl control;
    control.cancel = &cancel;
    control.progress = [&](int, int tiles) {
        total = tiles;
        ++calls;
        cancel = true;
    };
    QVERIFY(detectObjects(img, settings, {}, control).empty());
    QVERIFY(total > 4);
    QVERIFY(calls < total);
    // Without the flag the same picture is searched whole, every tile reported.
    cancel = false;
    calls = 0;
    control.progress = [&](int, int) { ++calls; };
    QVERIFY(detectObjects(img, settings, {}, control).size() > 3000);
    QCOMPARE(calls.load(), total.load());
}

void ObjectDetectorTest::keptBuffersChangeNothing()
{
    // Passes through one set of buffers, one after another and side by side, in rasters of every
    // size (a large diameter, a small one, part of the picture, another picture): none of their
    // rasters is cleared between passes, yet each finds exactly what a pass with memory of its
    // own finds.
    QImage big = plainPicture(1200, 900, 25);
    for (QPoint p : lattice(big.size(), 36, 18, 14))
        addDisk(big, p, 14, 80 + p.x() % 90);
    addNoise(big, 5, 15);
    QImage stained = plainPicture(320, 240, 210);
    for (QPoint p : lattice(stained.size(), 24, 12, 16))
        addDisk(stained, p, 9, -120);
    addNoise(stained, 4, 17);
    struct Pass {
        const QImage *picture;
        int diameter;
        QRect area;
        ObjectPolarity objects;
    };
    const auto bright = ObjectPolarity::BrightOnDark, dark = ObjectPolarity::DarkOnBright;
    const std::vector<Pass> passes{{&big, 80, {}, bright},
                                   {&big, 14, {}, bright},
                                   {&stained, 9, {}, dark},
                                   {&big, 14, QRect(250, 170, 500, 400), bright},
                                   {&big, 28, QRect(0, 300, 1200, 300), bright},
                                   {&big, 14, {}, bright}};
    const auto settingsOf = [](const Pass &pass) {
        DetectionSettings settings;
        settings.diameter = pass.diameter;
        settings.objects = pass.objects;
        return settings;
    };
    std::vector<std::vector<QPoint>> alone;
    for (const Pass &pass : passes)
        alone.push_back(detectObjects(*pass.picture, settingsOf(pass), pass.area));
    QVERIFY(alone[1].size() > 500);
    QVERIFY(alone[2].size() > 100);

    DetectionBuffers buffers;
    DetectionControl control;
    control.buffers = &buffers;
    QCOMPARE(buffers.heldBytes(), size_t(0));
    for (size_t i = 0; i < passes.size(); ++i) {
        QCOMPARE(detectObjects(*passes[i].picture, settingsOf(passes[i]), passes[i].area, control), alone[i]);
        QVERIFY(buffers.heldBytes() > 0);
    }
    std::vector<QPoint> beside;
    std::thread other([&] { beside = detectObjects(*passes[2].picture, settingsOf(passes[2]), {}, control); });
    const auto found = detectObjects(*passes[1].picture, settingsOf(passes[1]), {}, control);
    other.join();
    QCOMPARE(found, alone[1]);
    QCOMPARE(beside, alone[2]);
}

QTEST_GUILESS_MAIN(ObjectDetectorTest)
#include "object_detector_test.moc"
