/*
 * Checks the exchange of markers with plain text, CSV, GeoJSON and Cell Counter XML files in both
 * directions: written text against expected bytes or a separate parser, hand-written files against
 * expected markers, and bad files against the message that refuses them. Marker lists are compared
 * as short strings built by text() and texts(). A slot ending in _data fills the rows for the slot
 * it is named after, which runs once per row. Tests that need a file or a workspace make their
 * own, so they share only the constant sample markers and names.
 */
#include "workspace_files/marker_exchange.h"
#include "core/app_error.h"
#include "model/workspace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

using namespace spotra;

// Lets the enum travel through QVariant, which the test table's columns and QFETCH rely on. It has
// to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(spotra::MarkerFileType)

namespace {

// Gives one marker as, for example, "R -4 12", so that a failed comparison prints something
// readable.
QString text(const MarkerCentre &m)
{
    return QStringLiteral("%1 %2 %3").arg(classLetter(m.cls)).arg(m.x).arg(m.y);
}

QStringList texts(const std::vector<MarkerCentre> &markers)
{
    QStringList lines;
    for (const MarkerCentre &m : markers)
        lines << text(m);
    return lines;
}

// The markers grouped by class, in file order within a class: how GeoJSON and the Cell Counter
// file keep them.
QStringList byClass(const std::vector<MarkerCentre> &markers)
{
    std::vector<MarkerCentre> sorted = markers;
    // The sort must be stable, or markers of one class could change places and the file order
    // within the class would be lost. SomeMarkers, in the order R K G R R, becomes R 0 0, R -4 12,
    // the R with the extreme coordinates, G 17 3, K 640 480.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const MarkerCentre &a, const MarkerCentre &b) { return classIndex(a.cls) < classIndex(b.cls); });
    return texts(sorted);
}

// A failed check in here marks the test as failed but returns only from this helper, so the
// calling test goes on. The file is closed when the function ends, so a reader called next finds
// all the bytes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives an empty array, which then fails the comparison with the
// expected content.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Each name tries a different rule: R has a plain name with a hyphen and a space, G one with a
// comma, quotes and a non-ASCII letter, K one that starts like a formula. B stays without a name,
// so the places that fall back to the letter are reached too.
ClassNames someNames()
{
    ClassNames names;
    names.setName(MarkerClass::R, QStringLiteral("Ki-67 positive"));
    names.setName(MarkerClass::G, QStringLiteral("Zellkern, \"groß\""));
    names.setName(MarkerClass::K, QStringLiteral("=клетка"));
    return names;
}

// Three markers of R, split by other classes, make a lost order visible, and the absence of B
// gives an empty class. The lowest int is written as a subtraction because 2147483648 is too large
// for an int literal, so a minus sign in front of it would act on another type.
const std::vector<MarkerCentre> SomeMarkers{{MarkerClass::R, 0, 0},       {MarkerClass::K, 640, 480},
                                            {MarkerClass::G, 17, 3},      {MarkerClass::R, -4, 12},
                                            {MarkerClass::R, 2147483647, -2147483647 - 1}};

} // namespace

class MarkerExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void typeByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("txt") << "a/b.TXT" << int(MarkerFileType::Text);
        QTest::newRow("csv") << "b.csv" << int(MarkerFileType::Csv);
        QTest::newRow("geojson") << "b.GeoJSON" << int(MarkerFileType::GeoJson);
        QTest::newRow("json") << "b.json" << int(MarkerFileType::GeoJson);
        QTest::newRow("xml") << "b.xml" << int(MarkerFileType::CellCounterXml);
        // An extension that is not known gives no type, and so does a name without a dot, even
        // when the whole name reads "csv". The table writes "no type" as -1.
        QTest::newRow("other") << "b.tsv" << -1;
        QTest::newRow("none") << "csv" << -1;
    }
    void typeByName()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        const auto found = markerFileTypeOf(name);
        QCOMPARE(found ? int(*found) : -1, type);
    }

    void roundTrip_data()
    {
        QTest::addColumn<MarkerFileType>("type");
        QTest::addColumn<QString>("name");
        // True for the formats that store markers class by class: they cannot keep the order
        // between classes, so the expected list has to be regrouped before it is compared.
        QTest::addColumn<bool>("grouped");
        QTest::newRow("text") << MarkerFileType::Text << "m.txt" << false;
        QTest::newRow("csv") << MarkerFileType::Csv << "m.csv" << false;
        QTest::newRow("geojson") << MarkerFileType::GeoJson << "m.geojson" << true;
        QTest::newRow("xml") << MarkerFileType::CellCounterXml << "m.xml" << true;
    }
    // Letters, names (non-ASCII, with commas and quotes, like a formula), markers on and past the
    // picture's edges, the coordinates' extremes: all come back.
    void roundTrip()
    {
        QFETCH(MarkerFileType, type);
        QFETCH(QString, name);
        QFETCH(bool, grouped);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The picture's path goes to every format, but only the Cell Counter file is checked for
        // it below, and there the folder is gone and the non-ASCII name is intact.
        writeMarkerExchangeFile(path, type, QStringLiteral("/pictures/Probe ü.tif"), SomeMarkers, someNames());
        MarkerFileNotes notes;
        const std::vector<MarkerCentre> read = readMarkerExchangeFile(path, type, someNames(), &notes);
        QCOMPARE(texts(read), grouped ? byClass(SomeMarkers) : texts(SomeMarkers));
        QVERIFY(!notes.leftOutAny());
        if (type == MarkerFileType::CellCounterXml)
            QCOMPARE(notes.pictureFileName, QStringLiteral("Probe ü.tif"));
        // Nothing at all comes back as nothing.
        writeMarkerExchangeFile(path, type, QString(), {}, someNames());
        // The empty list was written over the file that held five markers, so anything left of the
        // old content would show up here. No class names are given this time, and none are needed.
        QVERIFY(readMarkerExchangeFile(path, type, ClassNames()).empty());
    }

    // The CSV as a spreadsheet or R reads it: a header, one record per marker, the name quoted
    // where it must be and kept from being taken for a formula.
    void csvText()
    {
        // The first three markers are enough: R, K and G bring the plain name, the formula-like
        // name and the name that needs quotes.
        const QByteArray csv =
            markerExchangeText(MarkerFileType::Csv, QString(), {SomeMarkers.begin(), SomeMarkers.begin() + 3}, someNames());
        // An apostrophe goes in front of the leading equals sign, and quotes within a quoted name
        // are doubled. The names are spelled as UTF-8 bytes, and as the comparison is exact, the
        // text must start with the header and not with a byte-order mark.
        QCOMPARE(csv, QByteArray("class,name,x,y\r\n"
                                 "R,Ki-67 positive,0,0\r\n"
                                 "K,'=\xD0\xBA\xD0\xBB\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB0,640,480\r\n"
                                 "G,\"Zellkern, \"\"gro\xC3\x9F\"\"\",17,3\r\n"));
    }

    // GeoJSON as a slide-analysis platform imports it: one Feature per class that has markers,
    // a MultiPoint of [x, y] in picture pixels, the class's name (or letter) as its classification.
    void geoJsonText()
    {
        const QByteArray json = markerExchangeText(MarkerFileType::GeoJson, QString(), SomeMarkers, someNames());
        const QJsonDocument document = QJsonDocument::fromJson(json);
        QCOMPARE(document.object().value("type").toString(), QStringLiteral("FeatureCollection"));
        const QJsonArray features = document.object().value("features").toArray();
        QCOMPARE(features.size(), 3); // B has none
        QStringList classifications;
        for (const QJsonValue &f : features) {
            QCOMPARE(f["type"].toString(), QStringLiteral("Feature"));
            QCOMPARE(f["geometry"]["type"].toString(), QStringLiteral("MultiPoint"));
            classifications << f["properties"]["classification"]["name"].toString();
        }
        // Features follow the order of the classes, not of the markers: K comes second in
        // SomeMarkers but last here.
        QCOMPARE(classifications, QStringList({"Ki-67 positive", "Zellkern, \"groß\"", "=клетка"}));
        // The first feature holds the three R markers in their original order. The lowest
        // coordinate is given as a double because its digits do not fit an int literal; JSON
        // itself has only one kind of number, so the two compare equal.
        QCOMPARE(features[0]["geometry"]["coordinates"].toArray(),
                 QJsonArray({QJsonArray{0, 0}, QJsonArray{-4, 12}, QJsonArray{2147483647, -2147483648.0}}));
        QCOMPARE(features[0]["properties"]["classification"]["color"].toArray(), QJsonArray({255, 0, 0}));
        // Without names the letter is the classification.
        const QJsonDocument plain =
            QJsonDocument::fromJson(markerExchangeText(MarkerFileType::GeoJson, QString(), SomeMarkers, ClassNames()));
        // Index 1 is G because R comes before it; a class without markers takes up no index.
        QCOMPARE(plain["features"][1]["properties"]["classification"]["name"].toString(), QStringLiteral("G"));
    }

    // The Cell Counter file, read by an independent XML reader: types 1 to 4 in order, each
    // marker's X, Y and the first slice, the picture's file name without its folder.
    void cellCounterText()
    {
        // B is passed before R on purpose: the types in the output must come from the class order
        // and not from the order of the list.
        const QByteArray xmlText =
            markerExchangeText(MarkerFileType::CellCounterXml, QStringLiteral("/a/b/pic.tif"),
                               {{MarkerClass::B, 5, 6}, {MarkerClass::R, 1, 2}}, ClassNames());
        QXmlStreamReader xml(xmlText);
        QStringList seen;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                const QString name = xml.name().toString();
                // Only elements that hold plain text may be read this way. readElementText() runs
                // on to the end of the element and raises an error when it meets a child element,
                // so containers are noted by name alone.
                if (name == "Image_Filename" || name == "Type" || name == "MarkerX" || name == "MarkerY" ||
                    name == "MarkerZ" || name == "Current_Type")
                    seen << name + "=" + xml.readElementText();
                else
                    seen << name;
            }
        }
        // The loop also ends at a parse error, because atEnd() is true then. Without this check a
        // damaged file would show only as a shorter list.
        QVERIFY(!xml.hasError());
        // Types 2 and 4 are written although G and K have no markers, so the type number always
        // matches the class: R is 1, G 2, B 3 and K 4.
        QCOMPARE(seen, QStringList({"CellCounter_Marker_File", "Image_Properties", "Image_Filename=pic.tif",
                                    "Marker_Data", "Current_Type=1", "Marker_Type", "Type=1", "Marker", "MarkerX=1",
                                    "MarkerY=2", "MarkerZ=1", "Marker_Type", "Type=2", "Marker_Type", "Type=3",
                                    "Marker", "MarkerX=5", "MarkerY=6", "MarkerZ=1", "Marker_Type", "Type=4"}));
    }

    // Tables from elsewhere: columns in any order and extra ones, CR LF or LF, a byte-order mark,
    // fractions rounded half up, the name deciding only where the letter is empty, empty lines.
    void csvFromElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("other.csv");
        // The columns are found by their header names without regard to case, and the id and note
        // columns are ignored. The third record has a line break inside its quoted note, so a
        // reader that splits at line ends before looking at quotes would break it in two.
        writeBytes(path, "\xEF\xBB\xBFid,Y,note,X,Name,Class\r\n"
                         "1,20.5,\"a, b\",10.5,,r\r\n"
                         "2,-0.5,,2.49,Ki-67 positive,\n"
                         "\r\n"
                         "3,7,\"two\r\nlines\",8,ki-67 POSITIVE,k\r\n"
                         "4,1e2,,  3 ,'=клетка,\r\n");
        const std::vector<MarkerCentre> read = readMarkerExchangeFile(path, MarkerFileType::Csv, someNames());
        // Half up means towards the larger number: 10.5 and 20.5 give 11 and 21, while -0.5 gives
        // 0 and not -1. The third record is K because its letter wins over a name that belongs to
        // R. In the last one 1e2 is 100, the spaces around 3 are dropped, and the apostrophe
        // before the equals sign is removed before the name is looked up.
        QCOMPARE(texts(read), QStringList({"R 11 21", "R 2 0", "K 8 7", "K 3 100"}));
        // Only a name column: names or letters.
        writeBytes(path, "x,y,name\n1,2,b\n");
        QCOMPARE(texts(readMarkerExchangeFile(path, MarkerFileType::Csv, ClassNames())), QStringList({"B 1 2"}));
        // A header alone, or an empty file, holds no markers.
        writeBytes(path, "class,name,x,y\r\n");
        QVERIFY(readMarkerExchangeFile(path, MarkerFileType::Csv, ClassNames()).empty());
        // A file without even a header is accepted as an empty table, while one with content but
        // no usable header is refused (see refusals_data).
        writeBytes(path, "");
        QVERIFY(readMarkerExchangeFile(path, MarkerFileType::Csv, ClassNames()).empty());
    }

    // A file the plug-in saved: eight types, some empty, markers of types 5 to 8 and on other
    // slices left out and counted, elements the reader does not know passed over.
    void cellCounterFromElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("CellCounter_blobs.xml");
        writeBytes(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<CellCounter_Marker_File>\r\n"
                         "  <Image_Properties>\r\n"
                         "    <Image_Filename>blobs.gif</Image_Filename>\r\n"
                         "  </Image_Properties>\r\n"
                         "  <Marker_Data>\r\n"
                         "    <Current_Type>3</Current_Type>\r\n"
                         "    <Marker_Type><Type>1</Type><Name>Type 1</Name>\r\n"
                         "      <Marker><MarkerX>31</MarkerX><MarkerY>22</MarkerY><MarkerZ>1</MarkerZ></Marker>\r\n"
                         "      <Marker><MarkerX>5</MarkerX><MarkerY>6</MarkerY><MarkerZ>2</MarkerZ></Marker>\r\n"
                         "      <Marker><MarkerY>8</MarkerY><MarkerX>7</MarkerX></Marker>\r\n"
                         "    </Marker_Type>\r\n"
                         "    <Marker_Type><Type>2</Type></Marker_Type>\r\n"
                         "    <Marker_Type><Type>3</Type>\r\n"
                         "      <Marker><MarkerX>0</MarkerX><MarkerY>255</MarkerY><MarkerZ>0</MarkerZ></Marker>\r\n"
                         "    </Marker_Type>\r\n"
                         "    <Marker_Type><Type>4</Type></Marker_Type>\r\n"
                         "    <Marker_Type><Type>5</Type>\r\n"
                         "      <Marker><MarkerX>1</MarkerX><MarkerY>1</MarkerY><MarkerZ>1</MarkerZ></Marker>\r\n"
                         "      <Marker><MarkerX>2</MarkerX><MarkerY>2</MarkerY><MarkerZ>1</MarkerZ></Marker>\r\n"
                         "    </Marker_Type>\r\n"
                         "    <Marker_Type><Type>8</Type></Marker_Type>\r\n"
                         "  </Marker_Data>\r\n"
                         "</CellCounter_Marker_File>\r\n"
                         "<!-- saved -->\r\n");
        MarkerFileNotes notes;
        const auto read = readMarkerExchangeFile(path, MarkerFileType::CellCounterXml, ClassNames(), &notes);
        // R 5 6 is missing because it lies on slice 2. A marker without MarkerZ is kept, as is one
        // on slice 0, and MarkerY may come before MarkerX. Type 3 stands for B.
        QCOMPARE(texts(read), QStringList({"R 31 22", "R 7 8", "B 0 255"}));
        // This counts markers, not types: type 5 has two of them, and type 8 has none and adds
        // nothing.
        QCOMPARE(notes.otherTypes, std::size_t(2));
        QCOMPARE(notes.otherSlices, std::size_t(1));
        QCOMPARE(notes.pictureFileName, QStringLiteral("blobs.gif"));
    }

    // GeoJSON from elsewhere: a Point and a MultiPoint, classification by name or letter, a third
    // coordinate, extra members, a bare list of features.
    void geoJsonFromElsewhere()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("points.geojson");
        // The classification may be an object with a name or a bare string, and a name matches in
        // any case. The point 10.5, 20.4 rounds to 11, 20, and the third number of [1, 2, 0] is
        // dropped.
        writeBytes(path, R"([
  {"type": "Feature", "id": "a1", "geometry": {"type": "Point", "coordinates": [10.5, 20.4]},
   "properties": {"objectType": "annotation", "classification": {"name": "ki-67 positive", "color": [1, 2, 3]}}},
  {"type": "Feature", "geometry": {"type": "MultiPoint", "coordinates": [[1, 2, 0], [3, 4]]},
   "properties": {"classification": "k", "isLocked": false}}
])");
        QCOMPARE(texts(readMarkerExchangeFile(path, MarkerFileType::GeoJson, someNames())),
                 QStringList({"R 11 20", "K 1 2", "K 3 4"}));
        writeBytes(path, R"({"type": "FeatureCollection", "features": []})");
        QVERIFY(readMarkerExchangeFile(path, MarkerFileType::GeoJson, someNames()).empty());
    }

    void refusals_data()
    {
        QTest::addColumn<MarkerFileType>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // after "<path>, "

        QTest::newRow("csv without x") << MarkerFileType::Csv << QByteArray("\r\nclass,name,X2,y\r\nR,,1,2\r\n")
                                       << "line 2: the header has no x column";
        QTest::newRow("csv without class") << MarkerFileType::Csv << QByteArray("x,y\r\n1,2\r\n")
                                           << "line 1: the header has neither a class nor a name column";
        QTest::newRow("csv out of range") << MarkerFileType::Csv << QByteArray("class,x,y\nR,1,2\nR,2147483648,2\n")
                                          << "line 3: 2147483648 is out of range";
        // The number itself is below 2147483648 but rounds up to it, so the range has to be
        // checked on the rounded value.
        QTest::newRow("csv half up out of range")
            << MarkerFileType::Csv << QByteArray("class,x,y\nR,2147483647.5,2\n") << "line 2: 2147483647.5 is out of range";
        QTest::newRow("csv no number") << MarkerFileType::Csv << QByteArray("class,x,y\nR,1,\n")
                                       << "line 2: '' is no number";
        // Common number parsers accept "nan", so it needs a refusal of its own before any
        // rounding.
        QTest::newRow("csv nan") << MarkerFileType::Csv << QByteArray("class,x,y\nR,nan,1\n") << "line 2: 'nan' is no number";
        QTest::newRow("csv unknown class") << MarkerFileType::Csv << QByteArray("class,name,x,y\r\nQ,,1,2\r\n")
                                           << "line 2: 'Q' is no class letter or class name";
        // The class field is empty, so the name decides, and the message quotes the name instead
        // of the letter.
        QTest::newRow("csv nameless") << MarkerFileType::Csv << QByteArray("class,name,x,y\r\n,Tumour,1,2\r\n")
                                      << "line 2: 'Tumour' is no class letter or class name";
        // The quote stays open to the end of the file; the message gives the line where its record
        // starts, which is where the user has to look.
        QTest::newRow("csv open quote") << MarkerFileType::Csv << QByteArray("class,name,x,y\nR,\"a\n\nb,1,2\n")
                                        << "line 2: a quoted field is not closed";
        QTest::newRow("csv after quoted lines") << MarkerFileType::Csv
                                                << QByteArray("class,name,x,y\nR,\"a\nb\",1,2\nR,,x,2\n")
                                                << "line 4: 'x' is no number";

        // Features are counted from 1. The first one is valid, so this row also shows that its
        // marker does not stay behind when a later feature is refused.
        QTest::newRow("geojson polygon")
            << MarkerFileType::GeoJson
            << QByteArray(R"({"type":"FeatureCollection","features":[
                {"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":{"classification":{"name":"R"}}},
                {"type":"Feature","geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[0,1],[0,0]]]},"properties":{}}]})")
            << "feature 2: a Polygon where points are expected";
        QTest::newRow("geojson broken") << MarkerFileType::GeoJson << QByteArray("{\n\"type\":\n\"Feature\",,\n}")
                                        << "line 3: not valid JSON";
        QTest::newRow("geojson no features") << MarkerFileType::GeoJson << QByteArray(R"({"type":"Point","coordinates":[1,2]})")
                                             << "line 1: not a GeoJSON FeatureCollection, Feature or list of features";
        QTest::newRow("geojson unclassified")
            << MarkerFileType::GeoJson
            << QByteArray(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]},"properties":null})")
            << "feature 1: the feature has no classification";
        // The second point is the bad one. The number is printed in full and not as 3e+10.
        QTest::newRow("geojson out of range")
            << MarkerFileType::GeoJson
            << QByteArray(R"({"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,2],[1,3e10]]},"properties":{"classification":"G"}})")
            << "feature 1: 30000000000 is out of range";
        // A number written as a string is not taken as a coordinate.
        QTest::newRow("geojson bad point")
            << MarkerFileType::GeoJson
            << QByteArray(R"({"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,"2"]]},"properties":{"classification":"G"}})")
            << "feature 1: the coordinates are not a list of points [x, y]";

        QTest::newRow("xml broken") << MarkerFileType::CellCounterXml
                                    << QByteArray("<CellCounter_Marker_File>\n<Marker_Data>\n</Marker>\n")
                                    << "line 3: not valid XML";
        QTest::newRow("xml cut short") << MarkerFileType::CellCounterXml
                                       << QByteArray("<CellCounter_Marker_File>\n<Marker_Data>\n")
                                       << "line 3: not valid XML";
        QTest::newRow("xml other") << MarkerFileType::CellCounterXml << QByteArray("<?xml version=\"1.0\"?>\n<html/>\n")
                                   << "line 2: not an ImageJ Cell Counter marker file";
        // Unlike an empty CSV file, an empty XML file is refused, since it has no root element to
        // recognise.
        QTest::newRow("xml empty") << MarkerFileType::CellCounterXml << QByteArray()
                                   << "line 1: not an ImageJ Cell Counter marker file";
        // The text also breaks off after this marker. The missing MarkerY must be reported when
        // the marker closes, before the reader reaches the broken end; the next row likewise
        // expects the range error as soon as MarkerX is read.
        QTest::newRow("xml no y") << MarkerFileType::CellCounterXml
                                  << QByteArray("<CellCounter_Marker_File><Marker_Data><Marker_Type><Type>1</Type>\n"
                                                "<Marker><MarkerX>1</MarkerX></Marker>")
                                  << "line 2: a marker without MarkerY";
        QTest::newRow("xml out of range") << MarkerFileType::CellCounterXml
                                          << QByteArray("<CellCounter_Marker_File><Marker_Data><Marker_Type><Type>1</Type>\n"
                                                        "<Marker><MarkerX>-3000000000</MarkerX>")
                                          << "line 2: -3000000000 is out of range";
    }
    // A file that is not what its type says: the message names the file and where, and nothing is read.
    void refusals()
    {
        QFETCH(MarkerFileType, type);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath("in");
        writeBytes(path, content);
        Workspace ws;
        ws.openPicture(QImage(64, 64, QImage::Format_RGB888), QString());
        try {
            // The import goes through a workspace and not just the reader, so that the checks
            // below can show that nothing was added.
            importMarkers(ws, path, type, someNames());
            QFAIL("the file was read");
        } catch (const AppError &e) {
            // Only the beginning is compared, so a message may go on with further detail after the
            // expected words.
            QVERIFY2(e.message().startsWith(path + ", " + message), qPrintable(e.message()));
        }
        // Several rows have a good record before the bad one, so a reader that added markers as it
        // went would leave some here, or a step to undo.
        QCOMPARE(ws.store().markerCount(), 0);
        QVERIFY(!ws.history().canUndo());
    }

    void geoJsonTooLarge()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.geojson");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The size is 64 * 1048576 + 1 = 67108865 bytes, one more than 64 MiB. resize() sets it
        // without the test having to build that much data in memory.
        QVERIFY(file.resize((qint64(64) << 20) + 1));
        file.close();
        QVERIFY_THROWS_EXCEPTION(AppError, readMarkerExchangeFile(path, MarkerFileType::GeoJson, ClassNames()));
    }

    // The import adds behind the markers there, limited to the picture, as one step of the history,
    // and says how many found no room.
    void importIntoWorkspace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("m.csv");
        writeMarkerExchangeFile(path, MarkerFileType::Csv, QString(), SomeMarkers, someNames());
        Workspace ws;
        ws.openPicture(QImage(100, 100, QImage::Format_RGB888), QString());
        // One marker is there beforehand, so the test can tell adding behind it from replacing it.
        ws.addMarkers({{MarkerClass::B, 50, 50}}, Workspace::AddedMarkers::Imported);
        const MarkerImport import = importMarkers(ws, path, MarkerFileType::Csv, ClassNames());
        QCOMPARE(import.leftOutStoreFull, std::size_t(0));
        // The limits include the picture's width and height themselves: 640, 480 becomes 100, 100,
        // then -4, 12 becomes 0, 12, and the marker with the extreme coordinates ends up at 100,
        // 0. The classes come from the letters in the file, as no names are passed.
        QCOMPARE(texts(ws.store().centres()),
                 QStringList({"B 50 50", "R 0 0", "K 100 100", "G 17 3", "R 0 12", "R 100 0"}));
        ws.undo();
        // A single undo takes back all five imported markers and leaves the B that was there
        // before.
        QCOMPARE(ws.store().markerCount(), 1);

        // Together with the B still in the store this is one marker more than fits, so exactly one
        // is left out and the import still succeeds.
        std::vector<MarkerCentre> many(MarkerStore::MaxMarkers, MarkerCentre{MarkerClass::G, 5, 5});
        writeMarkerExchangeFile(path, MarkerFileType::Csv, QString(), many, ClassNames());
        QCOMPARE(importMarkers(ws, path, MarkerFileType::Csv, ClassNames()).leftOutStoreFull, std::size_t(1));
        QCOMPARE(int(ws.store().markerCount()), MarkerStore::MaxMarkers);
    }

    void exportFromWorkspace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("m.csv");
        Workspace ws;
        ws.openPicture(QImage(100, 100, QImage::Format_RGB888), QString());
        ws.addMarkers({{MarkerClass::B, 50, 51}, {MarkerClass::R, 0, 100}}, Workspace::AddedMarkers::Imported);
        exportMarkers(ws, path, MarkerFileType::Csv, someNames());
        // The records keep the order of the store, B before R, and are not grouped by class. B has
        // no name, so its field is empty, and the y of 100 on the picture's edge is written
        // unchanged.
        QCOMPARE(readBytes(path), QByteArray("class,name,x,y\r\nB,,50,51\r\nR,Ki-67 positive,0,100\r\n"));
    }

    void namesList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("names");
        // Letters count in either case, and spaces around a letter or a name are dropped while
        // those within a name stay. The names come back in the order R, G, B, K, with empty
        // strings for classes that are not listed.
        QTest::newRow("two") << "R=Ki-67 positive, g = negative " << true << QStringList({"Ki-67 positive", "negative", "", ""});
        // An empty list is valid and means that no class has a name; it must not be confused with
        // a list that cannot be read.
        QTest::newRow("empty") << "" << true << QStringList({"", "", "", ""});
        QTest::newRow("no letter") << "Q=x" << false << QStringList();
        QTest::newRow("no equals") << "R" << false << QStringList();
    }
    void namesList()
    {
        QFETCH(QString, list);
        QFETCH(bool, valid);
        QFETCH(QStringList, names);
        const auto read = classNamesFromList(list);
        QCOMPARE(read.has_value(), valid);
        if (read)
            QCOMPARE(QStringList(read->names.begin(), read->names.end()), names);
    }

    void namesJson()
    {
        // The left side is an optional, and an empty one never equals a value, so this also fails
        // when the JSON cannot be read back.
        QCOMPARE(classNamesFromJson(classNamesJson(someNames())), someNames());
        // An entry that is not a string is passed over without spoiling the others: B keeps its
        // name, and R falls back to its letter alone.
        QCOMPARE(classNamesFromJson("{\"R\": 5, \"B\": \"b\"}")->heading(MarkerClass::B), QStringLiteral("B: b"));
        QCOMPARE(classNamesFromJson("{\"R\": 5, \"B\": \"b\"}")->heading(MarkerClass::R), QStringLiteral("R"));
        // A result is given only for a JSON object; a list is refused like text that is not JSON
        // at all.
        QVERIFY(!classNamesFromJson("[1]"));
        QVERIFY(!classNamesFromJson("{"));
    }
};

// No GUI application is created; the QImage objects used here work without one. The moc include
// has to follow because the class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MarkerExchangeTest)
#include "marker_exchange_test.moc"
