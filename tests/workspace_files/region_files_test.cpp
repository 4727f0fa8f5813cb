/*
 * Checks what is read from and written to the files around a picture: its size and pixel scale,
 * its regions as GeoJSON, and the counts per region as CSV. The TIFF and PNG inputs are made here
 * with libtiff and libpng, so that each resolution tag or chunk can be set or left out exactly,
 * and readPictureFacts() is then compared with the expected scale. Refused GeoJSON is recognised
 * by the message of the AppError, and saved files are also read by a second reader, Qt's JSON
 * parser or csvRowsByPython(), so that an error shared by the project's own writer and reader
 * would show.
 */
#include "analysis/region_tally.h"
#include "core/app_error.h"
#include "support/saved_file_checks.h"
#include "workspace_files/picture_facts.h"
#include "workspace_files/region_counts_csv.h"
#include "workspace_files/regions_geojson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <png.h>
#include <tiffio.h>

using namespace spotra;

// Lets the type stand in a test data column. The macro has to be used outside any namespace, and
// before the first addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(std::optional<PictureScale>)

namespace {

// The defaults mean "leave the tag out": an empty description, a resolution of 0 and a unit of 0
// are not written.
struct TiffTags {
    QByteArray description;
    float xResolution = 0;
    float yResolution = 0;
    int unit = 0; // 0: no ResolutionUnit tag
};

// A small grey TIFF written by libtiff with these tags.
void writeTiff(const QString &path, int width, int height, const TiffTags &tags)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    // Returns from this helper only; the calling test then goes on and fails at its own checks.
    QVERIFY(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole picture is one strip, so the rows below simply follow each other.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (!tags.description.isEmpty())
        TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, tags.description.constData());
    // The x value decides for both tags; a yResolution given without it is not written.
    if (tags.xResolution > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, tags.xResolution);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, tags.yResolution);
    }
    // Without the tag a TIFF reader has to assume inches, the standard's default, which one of the
    // rows relies on.
    if (tags.unit)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, tags.unit);
    std::vector<unsigned char> row(size_t(width), 0x80);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    // The tags are written out with the directory when the file is closed, so the file can be read
    // only after this.
    TIFFClose(tif);
}

// A small grey PNG written by libpng, with a pHYs chunk where unit >= 0.
void writePng(const QString &path, int width, int height, png_uint_32 x, png_uint_32 y, int unit)
{
    // libpng writes through the callback into this buffer, which reaches it as the io pointer; the
    // file is written in one piece at the end.
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep data, size_t n) {
        static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(n));
    }, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Has to come before png_write_info(), which puts out the chunks that stand ahead of the
    // pixels. A unit of 0 still writes the chunk, with the unit marked as unknown; only a negative
    // one leaves it out.
    if (unit >= 0)
        png_set_pHYs(png, info, x, y, unit);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width), 0x40);
    for (int r = 0; r < height; ++r)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(out);
}

// Returns the optional rather than the bare scale, because a cell streamed into a data row must
// have exactly the column's type.
std::optional<PictureScale> scale(double w, double h, LengthUnit unit)
{
    return PictureScale{.pixelWidth = w, .pixelHeight = h, .unit = unit};
}

// Two absent scales are equal, and an absent one never equals a present one. Sizes may differ by a
// millionth of b's, for 0.25 by 0.00000025, since resolutions pass through float and TIFF's
// fractions. Pass the expected scale as b: the margin is taken from it.
bool near(const std::optional<PictureScale> &a, const std::optional<PictureScale> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->unit == b->unit && qAbs(a->pixelWidth - b->pixelWidth) <= 1e-6 * b->pixelWidth &&
           qAbs(a->pixelHeight - b->pixelHeight) <= 1e-6 * b->pixelHeight;
}

// Gives an empty string when the text is accepted. An exception of another type is not caught and
// fails the test.
QString refusalOf(const QByteArray &json)
{
    try {
        parseRegionsGeoJson(json);
    } catch (const AppError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The folder is shared by all the tests and removed with the object. Each data row of a scale test
// writes over the file of the row before, so a row must not rely on what an earlier one left.
class RegionFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void tiffScales_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<float>("xResolution");
        QTest::addColumn<float>("yResolution");
        QTest::addColumn<int>("unit");
        QTest::addColumn<std::optional<PictureScale>>("expected");
        const std::optional<PictureScale> none;
        // In ImageJ's files the description names the unit and the resolution tags hold pixels per
        // that unit: 4 pixels per micron make a pixel 1 / 4 = 0.25 wide. The unit tag is 1, none,
        // and does not stand in the way.
        QTest::newRow("ImageJ, micron") << QByteArray("ImageJ=1.53t\nunit=micron\nspacing=1.0\n") << 4.0f << 4.0f << 1
                                        << scale(0.25, 0.25, LengthUnit::Micrometre);
        QTest::newRow("ImageJ, escaped micro sign") << QByteArray("ImageJ=1.54f\nunit=\\u00B5m\n") << 2.0f << 5.0f << 1
                                                    << scale(0.5, 0.2, LengthUnit::Micrometre);
        QTest::newRow("ImageJ, mm") << QByteArray("ImageJ=1.53t\nunit=mm\n") << 100.0f << 100.0f << 1
                                    << scale(0.01, 0.01, LengthUnit::Millimetre);
        QTest::newRow("ImageJ, pixel") << QByteArray("ImageJ=1.53t\nunit=pixel\n") << 1.0f << 1.0f << 1 << none;
        // A unit of length alone is not enough: 300 per inch is a printing density and says
        // nothing about the size of the specimen.
        QTest::newRow("ImageJ, inch at print density") << QByteArray("ImageJ=1.53t\nunit=inch\n") << 300.0f << 300.0f << 2
                                                       << none;
        // The axes have different units, and 325 nm has to come out as 0.325 micrometres, because
        // a scale holds one unit for both. No resolution tags are written here, so the scale can
        // come only from the XML.
        QTest::newRow("OME-XML") << QByteArray("<?xml version=\"1.0\"?><OME xmlns=\"http://www.openmicroscopy.org/"
                                               "Schemas/OME/2016-06\"><Image ID=\"Image:0\"><Pixels ID=\"Pixels:0\" "
                                               "PhysicalSizeX=\"0.325\" PhysicalSizeXUnit=\"\u00B5m\" PhysicalSizeY="
                                               "\"325\" PhysicalSizeYUnit=\"nm\" SizeX=\"8\" SizeY=\"6\"/></Image></OME>")
                                 << 0.0f << 0.0f << 0 << scale(0.325, 0.325, LengthUnit::Micrometre);
        // Sizes without a unit attribute are taken as micrometres.
        QTest::newRow("OME-XML without units") << QByteArray("<OME><Image><Pixels PhysicalSizeX=\"0.5\" "
                                                             "PhysicalSizeY=\"0.5\"/></Image></OME>")
                                               << 0.0f << 0.0f << 0 << scale(0.5, 0.5, LengthUnit::Micrometre);
        // A centimetre is 10000 micrometres: 10000 / 40000 = 0.25 and 10000 / 20000 = 0.5.
        QTest::newRow("centimetres") << QByteArray() << 40000.0f << 20000.0f << 3
                                     << scale(0.25, 0.5, LengthUnit::Micrometre);
        // 118.11 per centimetre is 300 per inch (118.11 x 2.54), so it is refused as a scale just
        // as the same density in inches is.
        QTest::newRow("centimetres at print density") << QByteArray() << 118.11f << 118.11f << 3 << none;
        // An inch is 25400 micrometres, so this density gives a pixel of exactly 1.
        QTest::newRow("inches above 1000") << QByteArray() << 25400.0f << 25400.0f << 2
                                           << scale(1, 1, LengthUnit::Micrometre);
        QTest::newRow("inches at 300") << QByteArray() << 300.0f << 300.0f << 2 << none;
        QTest::newRow("inches at 72, the default unit") << QByteArray() << 72.0f << 72.0f << 0 << none;
        // The same 4.0 that gives a scale in the first row gives none here, since neither a tag
        // nor a description names a length.
        QTest::newRow("unit none") << QByteArray() << 4.0f << 4.0f << 1 << none;
        QTest::newRow("no resolution") << QByteArray() << 0.0f << 0.0f << 0 << none;
    }
    void tiffScales()
    {
        QFETCH(QByteArray, description);
        QFETCH(float, xResolution);
        QFETCH(float, yResolution);
        QFETCH(int, unit);
        QFETCH(std::optional<PictureScale>, expected);
        const QString path = m_dir.filePath(QStringLiteral("scaled.tif"));
        writeTiff(path, 8, 6, {.description = description, .xResolution = xResolution, .yResolution = yResolution, .unit = unit});
        const PictureFacts facts = readPictureFacts(path);
        // The size must be found in every row, also in those without a usable scale.
        QCOMPARE(facts.size, std::optional(QSize(8, 6)));
        QVERIFY2(near(facts.scale, expected), facts.scale ? qPrintable(QString::number(facts.scale->pixelWidth)) : "none");
    }

    void pngScales_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("unit");
        QTest::addColumn<std::optional<PictureScale>>("expected");
        // A metre is a million micrometres: 1000000 / 4000000 = 0.25 across and 1000000 / 2000000
        // = 0.5 down.
        QTest::newRow("4 million per metre") << 4000000 << 2000000 << 1 << scale(0.25, 0.5, LengthUnit::Micrometre);
        // This row and the next hold the limit from both sides: 40001 per metre is a scale of
        // about 25 micrometres, 40000 is not one.
        QTest::newRow("just above 40000") << 40001 << 40001 << 1 << scale(1e6 / 40001, 1e6 / 40001, LengthUnit::Micrometre);
        QTest::newRow("40000 per metre") << 40000 << 40000 << 1 << std::optional<PictureScale>();
        // 11811 per metre is 300 per inch, a printing density.
        QTest::newRow("300 per inch") << 11811 << 11811 << 1 << std::optional<PictureScale>();
        // Unit 0 means that the two numbers give only the shape of a pixel, so even a high density
        // is no scale.
        QTest::newRow("aspect only") << 4000000 << 4000000 << 0 << std::optional<PictureScale>();
        QTest::newRow("no pHYs") << 0 << 0 << -1 << std::optional<PictureScale>();
    }
    void pngScales()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, unit);
        QFETCH(std::optional<PictureScale>, expected);
        const QString path = m_dir.filePath(QStringLiteral("scaled.png"));
        writePng(path, 7, 5, png_uint_32(x), png_uint_32(y), unit);
        const PictureFacts facts = readPictureFacts(path);
        QCOMPARE(facts.size, std::optional(QSize(7, 5)));
        QVERIFY(near(facts.scale, expected));
    }

    // The density set on the picture is the one that makes 0.25 micrometres in the PNG test, so a
    // reader that took a scale from these formats would be noticed.
    void otherFormatsHaveSizeButNoScale()
    {
        const QString jpeg = m_dir.filePath(QStringLiteral("plain.jpg"));
        QImage picture(33, 21, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        picture.setDotsPerMeterX(4000000);
        picture.setDotsPerMeterY(4000000);
        QVERIFY(picture.save(jpeg, "JPEG"));
        QCOMPARE(readPictureFacts(jpeg).size, std::optional(QSize(33, 21)));
        QCOMPARE(readPictureFacts(jpeg).scale, std::nullopt);
        const QString bmp = m_dir.filePath(QStringLiteral("plain.bmp"));
        QVERIFY(picture.save(bmp, "BMP"));
        QCOMPARE(readPictureFacts(bmp).size, std::optional(QSize(33, 21)));
        QCOMPARE(readPictureFacts(bmp).scale, std::nullopt);
        QCOMPARE(pictureSizeOf(bmp, {}), QSize(33, 21));
    }

    void geoJsonRoundTrip()
    {
        RegionsFile file;
        file.scale = scale(0.25, 0.3, LengthUnit::Micrometre);
        // The quotes and the comma in the name show that it is escaped on writing and comes back
        // unchanged.
        file.regions.push_back({.name = "Tumour, \"core\"", .shape = RegionShape::Freehand,
                                .corners = {{0.5, 1.25}, {100.125, 3}, {50, 80.75}}});
        file.regions.push_back({.name = "Ellipse", .shape = RegionShape::Ellipse, .corners = ellipseCorners({0, 0, 30, 20})});
        file.regions.push_back({.name = "Box", .shape = RegionShape::Rectangle, .corners = rectangleCorners({1, 2}, {3, 4})});
        const QString path = m_dir.filePath(QStringLiteral("picture.regions.geojson"));
        writeRegionsFile(path, file);
        const RegionsFile read = readRegionsFile(path);
        QCOMPARE(read.scale, file.scale);
        QCOMPARE(read.regions, file.regions);

        // The structure the slide-analysis platforms read: a closed ring, the name in the properties.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Text that is not JSON would give an empty object here, and the comparisons that follow
        // would fail on it.
        const QJsonObject collection = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(collection["type"].toString(), QStringLiteral("FeatureCollection"));
        QCOMPARE(collection["properties"]["scale"]["unit"].toString(), QStringLiteral("um"));
        QCOMPARE(collection["properties"]["scale"]["pixel_width"].toDouble(), 0.25);
        const QJsonObject feature = collection["features"][0].toObject();
        QCOMPARE(feature["geometry"]["type"].toString(), QStringLiteral("Polygon"));
        // Three corners become four positions, because a GeoJSON ring repeats its first position
        // at the end; reading takes the repeated one off again, as the comparison of the regions
        // above shows.
        const QJsonArray ring = feature["geometry"]["coordinates"][0].toArray();
        QCOMPARE(ring.size(), 4);
        QCOMPARE(ring.first(), ring.last());
        QCOMPARE(feature["properties"]["name"].toString(), QStringLiteral("Tumour, \"core\""));
    }

    void geoJsonWithoutScaleOrNames()
    {
        // Each position has a third number, which is dropped, and the last position repeats the
        // first, so four positions give three corners. With null properties the region is named
        // after its place in the file, counted from 1.
        const RegionsFile read = parseRegionsGeoJson(
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":null,"geometry":)"
            R"({"type":"Polygon","coordinates":[[[0,0,7],[10,0,7],[10,10,7],[0,0,7]]]}}]})");
        QCOMPARE(read.scale, std::nullopt);
        QCOMPARE(read.regions.size(), size_t(1));
        QCOMPARE(read.regions[0].name, QStringLiteral("Region 1"));
        QCOMPARE(read.regions[0].corners, (std::vector<QPointF>{{0, 0}, {10, 0}, {10, 10}}));
    }

    void geoJsonRefusals_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message");
        // Left open on purpose: each row that uses it adds its features and closes the array and
        // the object itself, or does not, as in "broken JSON".
        const QByteArray head = R"({"type":"FeatureCollection","features":[)";
        const QByteArray square = R"({"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]})";
        const QByteArray good = R"({"type":"Feature","properties":{"name":"a"},"geometry":)" + square + "}";
        // Only the part before the first colon is expected, since the wording and the position
        // that follow come from the JSON parser.
        QTest::newRow("broken JSON") << head + good + "," << RegionFileMessages::notJson("illegal value", 0).section(':', 0, 0);
        QTest::newRow("no collection") << QByteArray(R"({"type":"Feature"})") << RegionFileMessages::notFeatureCollection();
        QTest::newRow("an array") << QByteArray("[]") << RegionFileMessages::notFeatureCollection();
        // A good feature stands first, so the number 2 in the message shows that features are
        // counted from 1 and that the accepted ones count too.
        QTest::newRow("a Point") << head + good + R"(,{"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]}}]})"
                                 << RegionFileMessages::notAPolygon(2, "Point");
        QTest::newRow("no geometry") << head + R"({"type":"Feature","geometry":null}]})"
                                     << RegionFileMessages::notAPolygon(1, QString());
        QTest::newRow("not a feature") << head + R"(3]})" << RegionFileMessages::notAFeature(1);
        // A second ring in a polygon is a hole. Both rings are well formed, so the hole is the
        // only reason to refuse.
        QTest::newRow("holes") << head + R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":)"
                                         R"([[[0,0],[9,0],[0,9],[0,0]],[[1,1],[2,1],[1,2],[1,1]]]}}]})"
                               << RegionFileMessages::hasHoles(1);
        // The "9" in quotes must not be converted or read as 0; the ring is refused instead.
        QTest::newRow("a string for a number") << head + R"({"type":"Feature","geometry":{"type":"Polygon",)"
                                                         R"("coordinates":[[[0,0],["9",0],[0,9]]]}}]})"
                                               << RegionFileMessages::notARing(1);
        // 1e300 is a valid JSON number and fits a double, so the parser lets it through and the
        // limit on coordinates has to stop it.
        QTest::newRow("huge coordinates") << head + R"({"type":"Feature","geometry":{"type":"Polygon",)"
                                                    R"("coordinates":[[[0,0],[1e300,0],[0,9]]]}}]})"
                                          << RegionFileMessages::notARegion(1, RegionMessages::coordinateTooLarge());
        // The ring has three positions, but the last only closes it, which leaves two corners.
        QTest::newRow("two corners") << head + R"({"type":"Feature","geometry":{"type":"Polygon",)"
                                               R"("coordinates":[[[0,0],[5,5],[0,0]]]}}]})"
                                     << RegionFileMessages::notARegion(1, RegionMessages::fewerThanThreeCorners());
        // The loop writes a grid of 1000 x 1000 positions, from [0,0] to [999,999], and the
        // closing [0,0] makes 1000001. That is the number given to the message, so the closing
        // position is counted there.
        QByteArray million = head + R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[[)";
        for (int i = 0; i < 1000000; ++i)
            million += "[" + QByteArray::number(i % 1000) + "," + QByteArray::number(i / 1000) + "],";
        million += "[0,0]]]}}]}";
        QTest::newRow("a million corners")
            << million << RegionFileMessages::notARegion(1, RegionMessages::tooManyCorners(1000001));
        // The list of features is empty in this row and the next, so that only the scale can be
        // the reason for the refusal. A pixel width of 0 is no size.
        QTest::newRow("bad scale") << QByteArray(R"({"type":"FeatureCollection","properties":{"scale":{"pixel_width":0,)"
                                                 R"("pixel_height":1,"unit":"um"}},"features":[]})")
                                   << RegionFileMessages::badScale();
        QTest::newRow("unknown unit") << QByteArray(R"({"type":"FeatureCollection","properties":{"scale":{"pixel_width":1,)"
                                                    R"("pixel_height":1,"unit":"furlong"}},"features":[]})")
                                      << RegionFileMessages::badScale();
    }
    void geoJsonRefusals()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        const QString refusal = refusalOf(json);
        // The start is enough, as a parser's detail may follow. An accepted text gives an empty
        // refusal, which starts with none of these messages.
        QVERIFY2(refusal.startsWith(message), qPrintable(refusal));
    }

    void refusedFileNamesItself()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.geojson"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"type\": \"FeatureCollection\", \"features\": [}");
        // The bytes have to be on the disk before the file is opened again for reading.
        f.close();
        try {
            readRegionsFile(path);
            QFAIL("read");
        } catch (const AppError &e) {
            // The message is built with an empty reason and loses its last character, so that what
            // remains can be compared as the beginning of the real one, path included.
            QVERIFY(e.message().startsWith(RegionFileMessages::cannotRead(path, QString()).chopped(1)));
            // The position the parser reports must survive into the message for the file.
            QVERIFY(e.message().contains(QLatin1String("at byte")));
        }
    }

    // 400 markers in a 4000 x 4000 pixel region of 0.25 um pixels: 1 mm2, 400 per mm2 exactly.
    void densityIsExact()
    {
        std::vector<MarkerCentre> markers;
        // The markers form a 20 x 20 grid with centres from (100, 100) to (290, 290), well inside
        // both the region and the pictures.
        for (int i = 0; i < 400; ++i)
            markers.push_back({.cls = MarkerClass::G, .x = 10 * (i % 20) + 100, .y = 10 * (i / 20) + 100});
        const std::vector<Region> regions{{.name = "Cortex", .corners = rectangleCorners({0, 0}, {4000, 4000})}};
        const QString path = m_dir.filePath(QStringLiteral("counts.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(regionCountsHeader());
        // A pixel covers 0.25 x 0.25 = 0.0625 square micrometres. The whole picture has 32000000
        // pixels, which is 2 mm2 and gives 400 / 2 = 200 per mm2; the region has half of them, 1
        // mm2, and gives 400.
        f.write(regionCountsRecords("=slide.tif", countRows(QSize(8000, 4000), markers, regions, std::nullopt),
                                    parsePixelSize(u"0.25um"), AreaUnit::SquareMillimetre));
        // No scale is passed, though square millimetres are asked for. The picture is 1000 x 1000
        // pixels, one megapixel, so the density equals the count.
        f.write(regionCountsRecords("plain.jpg", countRows(QSize(1000, 1000), markers, {}, std::nullopt), std::nullopt,
                                    AreaUnit::SquareMillimetre));
        f.close();
        const QList<QStringList> rows = csvRowsByPython(path);
        // One heading, two records for the first picture (the whole and its region) and one for
        // the second, which has no regions.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].join(','), QStringLiteral("picture,region,area_px,area,R,G,B,K,total,R_density,G_density,"
                                                   "B_density,K_density,total_density,area_unit"));
        // The apostrophe before the name keeps a spreadsheet from taking the leading equals sign
        // as the start of a formula.
        QCOMPARE(rows[1], (QStringList{"'=slide.tif", "(whole picture)", "32000000", "2", "0", "400", "0", "0", "400",
                                       "0", "200", "0", "0", "200", "mm2"}));
        QCOMPARE(rows[2], (QStringList{"'=slide.tif", "Cortex", "16000000", "1", "0", "400", "0", "0", "400", "0",
                                       "400", "0", "0", "400", "mm2"}));
        // Without a scale the densities are per megapixel, whatever was asked for.
        QCOMPARE(rows[3], (QStringList{"plain.jpg", "(whole picture)", "1000000", "1", "0", "400", "0", "0", "400", "0",
                                       "400", "0", "0", "400", "mpx"}));
        // The text must be short where a short one is exact, and must still give back the very
        // same double where no short one exists, as for 1 / 3.
        QCOMPARE(exactNumber(0.1), QByteArray("0.1"));
        QCOMPARE(exactNumber(1.0 / 3).toDouble(), 1.0 / 3);
    }
};

// No GUI application is needed: QImage works without one.
QTEST_GUILESS_MAIN(RegionFilesTest)
#include "region_files_test.moc"
