/*
 * Turns marker centres into the bytes of four kinds of file (plain text, CSV, GeoJSON and Cell
 * Counter XML) and reads such files back into a list of centres. One function of each direction
 * chooses the format by MarkerFileType; the export and import functions tie these to a workspace's
 * store. A reader collects its markers in a local list and throws at the first record it can't
 * accept, so a caller gets the whole list or none of it. An import therefore touches the workspace
 * only after the file has been read to its end. Where a reader fills in MarkerFileNotes, these
 * tell what it left out and which picture the file names.
 */
#include "workspace_files/marker_exchange.h"

#include "core/native_name.h"
#include "files/text_file.h"
#include "model/workspace.h"
#include "workspace_files/csv_text.h"
#include "workspace_files/exchange_messages.h"
#include "workspace_files/marker_text.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace spotra {

namespace {

// The piece of a file read at a time. readBounded keeps a buffer of this size on the stack, so a
// much larger value would cost stack space there.
constexpr std::size_t ChunkSize = 64 * 1024;
// No sensible record of a marker table comes near this; a file of one endless line is refused
// before it fills the memory.
constexpr qsizetype MaxCsvRecord = 1 << 20;
// The JSON parser needs the whole text in memory at once, hence a bound on the file. It is in MiB
// because readBounded takes it so, both for the limit and for its message.
constexpr std::int64_t MaxGeoJsonMiB = 64;
// The text of one element of a Cell Counter file (a number, an image's name).
constexpr qsizetype MaxXmlText = 1 << 16;

// A coordinate as a file writes it, a fraction rounded half up; nothing with the reason when it
// is no number or lies outside the coordinates' range.
std::optional<std::int32_t> coordinateOf(double value)
{
    // NaN makes both range comparisons below false, so without this test it would reach the cast,
    // whose result is undefined for it.
    if (!std::isfinite(value))
        return std::nullopt;
    // Half goes up, not away from zero: 2.5 becomes 3, -2.5 becomes -2 and -2.6 becomes -3.
    const double rounded = std::floor(value + 0.5);
    // The rounded value is tested, not the given one: 2147483647.4 rounds down to the largest
    // coordinate and is kept, while 2147483647.5 rounds to 2147483648 and is refused.
    if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return std::int32_t(rounded);
}

// The word as a coordinate, or the reason why it is none.
std::int32_t coordinateOfWord(const QString &word, const std::function<AppError(const QString &)> &fail)
{
    bool ok = false;
    const QString trimmed = word.trimmed();
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw fail(ExchangeMessages::notANumber(trimmed));
    // The value is finite by now, so an empty result can only mean that it is out of range.
    const auto c = coordinateOf(value);
    if (!c)
        throw fail(ExchangeMessages::outOfRange(trimmed));
    return *c;
}

// ---- CSV ----

// The records of an RFC 4180 table, read from a file piece by piece. A quoted field may hold
// commas, doubled quotes and line breaks; LF, CR LF and a lone CR end a record.
class CsvRecords {
public:
    // Only a reference to the file is kept, so the reader must outlive this object. The buffer
    // belongs to the object and is filled at the first peek.
    CsvRecords(TextFileReader &file, const QString &path)
        : m_file(file), m_path(path), m_buffer(ChunkSize)
    {
    }

    // The next record's fields and the line it starts on; false at the end of the file.
    bool next(QList<QByteArray> &fields, std::int64_t &line)
    {
        fields.clear();
        QByteArray field;
        bool inQuotes = false;
        // Tells a file that ends after a line break from one whose last record has none. "x,y"
        // with a break gives one record and then false; "1,2" at the very end without a break is
        // still returned as a record.
        bool begun = false;
        qsizetype bytes = 0;
        // Taken before any byte is read, because line breaks within quotes advance m_line.
        // Messages about a record thus point to where it begins.
        line = m_line;
        for (;;) {
            const int c = get();
            if (c < 0) {
                if (!begun)
                    return false;
                if (inQuotes)
                    throw ExchangeMessages::onLine(m_path, line, ExchangeMessages::unclosedQuote());
                fields.append(field);
                return true;
            }
            begun = true;
            // Counts the bytes of the whole record, quoted line breaks included, so a quote that
            // is never closed can't draw a huge file into one field.
            if (++bytes > MaxCsvRecord)
                throw ExchangeMessages::onLine(m_path, line, ExchangeMessages::recordTooLong(MaxCsvRecord));
            if (inQuotes) {
                if (c == '"') {
                    // Within quotes a doubled quote stands for one: "a""b" gives a"b. A single one
                    // ends the quoted part, and what follows up to the comma is added to the same
                    // field.
                    if (peek() == '"') {
                        get();
                        field += '"';
                    } else {
                        inQuotes = false;
                    }
                } else {
                    // A CR LF in a quoted field counts as one line, at its LF, though both bytes
                    // stay in the field. A lone CR counts by itself.
                    if (c == '\n' || (c == '\r' && peek() != '\n'))
                        ++m_line;
                    field += char(c);
                }
            } else if (c == '"' && field.isEmpty()) {
                // A quote opens a quoted part only while the field is empty. Later in a field it
                // is an ordinary character, so 5"x keeps its quote.
                inQuotes = true;
            } else if (c == ',') {
                fields.append(field);
                field.clear();
            } else if (c == '\r' || c == '\n') {
                // peek refills the buffer when the CR was its last byte, so a CR LF split between
                // two pieces still ends one record, not two.
                if (c == '\r' && peek() == '\n')
                    get();
                ++m_line;
                // The last field is added even when empty: a blank line gives one empty field,
                // which readCsv relies on to skip it, and "1," gives two fields.
                fields.append(field);
                return true;
            } else {
                field += char(c);
            }
        }
    }

private:
    // The next byte without taking it, or -1 at the end of the file. Reading happens only when the
    // buffer is used up, which the two null pointers also stand for at the start.
    int peek()
    {
        if (m_pos == m_end) {
            const std::size_t n = m_file.read(m_buffer.data(), m_buffer.size());
            if (n == 0)
                return -1;
            m_pos = m_buffer.data();
            m_end = m_pos + n;
        }
        // Through unsigned char, bytes from 0x80 on, as in UTF-8 text, stay positive; as a
        // negative char they could pass for the end of the file.
        return static_cast<unsigned char>(*m_pos);
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            ++m_pos;
        return c;
    }

    TextFileReader &m_file;
    QString m_path;
    std::vector<char> m_buffer;
    const char *m_pos = nullptr;
    const char *m_end = nullptr;
    // The line, counted from 1, on which the next byte stands.
    std::int64_t m_line = 1;
};

// Writes the markers in the order given, unlike the GeoJSON and XML writers, which group them by
// class.
QByteArray csvText(const std::vector<MarkerCentre> &markers, const ClassNames &names)
{
    std::array<QByteArray, MarkerClassCount> classFields;
    // The letter and name are the same for each marker of a class, so they are joined once here.
    // The result already holds the comma between two columns, so csvRecord must put it in the
    // record as it stands.
    for (MarkerClass c : AllMarkerClasses)
        classFields[size_t(classIndex(c))] = QByteArray(1, classLetter(c)) + ',' + csvTextField(names.name(c));
    QByteArray text = csvRecord({"class", "name", "x", "y"});
    // An estimate of 24 bytes a marker to spare reallocations; longer records merely make the text
    // grow.
    text.reserve(text.size() + qsizetype(markers.size()) * 24);
    for (const MarkerCentre &m : markers)
        text += csvRecord({classFields[size_t(classIndex(m.cls))], QByteArray::number(m.x), QByteArray::number(m.y)});
    return text;
}

// Finds the columns by their names in the header, so their order is free and further columns are
// ignored. A file with nothing but blank lines gives no markers and is no error.
std::vector<MarkerCentre> readCsv(const QString &path, const ClassNames &names)
{
    TextFileReader file(path);
    CsvRecords records(file, path);
    QList<QByteArray> fields;
    std::int64_t line = 0;
    // The header: the first record that is not empty.
    bool gotHeader = false;
    while (records.next(fields, line)) {
        // A blank line arrives as a single blank field. A record such as ",," has three fields and
        // is not skipped.
        if (fields.size() == 1 && fields[0].trimmed().isEmpty())
            continue;
        gotHeader = true;
        break;
    }
    std::vector<MarkerCentre> markers;
    if (!gotHeader) {
        file.close();
        return markers;
    }
    // A UTF-8 byte order mark would otherwise stick to the first column's name and keep it from
    // being recognised.
    if (fields[0].startsWith("\xEF\xBB\xBF"))
        fields[0].remove(0, 3);
    std::optional<qsizetype> classColumn, nameColumn, xColumn, yColumn;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        const QByteArray column = fields[k].trimmed().toLower();
        // The first column of a name wins: with the header "class,X,y,x" the x coordinate comes
        // from the second column, since names are compared in lower case.
        auto take = [&](std::optional<qsizetype> &at, const char *name) {
            if (!at && column == name)
                at = k;
        };
        take(classColumn, "class");
        take(nameColumn, "name");
        take(xColumn, "x");
        take(yColumn, "y");
    }
    // line still holds the header's line here, so that is what the message names.
    if (!xColumn)
        throw ExchangeMessages::onLine(path, line, ExchangeMessages::noColumn(QStringLiteral("x")));
    if (!yColumn)
        throw ExchangeMessages::onLine(path, line, ExchangeMessages::noColumn(QStringLiteral("y")));
    if (!classColumn && !nameColumn)
        throw ExchangeMessages::onLine(path, line, ExchangeMessages::noClassColumn());

    while (records.next(fields, line)) {
        if (fields.size() == 1 && fields[0].trimmed().isEmpty())
            continue;
        const auto fail = [&](const QString &what) { return ExchangeMessages::onLine(path, line, what); };
        // A column that is absent, or that a short record doesn't reach, reads as empty. For a
        // coordinate, coordinateOfWord then refuses it as no number.
        const auto field = [&](std::optional<qsizetype> column) {
            return column && *column < fields.size() ? QString::fromUtf8(fields[*column]) : QString();
        };
        std::optional<MarkerClass> cls;
        const QString letter = field(classColumn).trimmed();
        const QString name = textOfCsvField(field(nameColumn).trimmed());
        // The class column takes precedence, and the name counts only where that cell is blank. A
        // class that is filled in but unknown is an error even if the name would have been known.
        if (!letter.isEmpty())
            cls = names.classOf(letter);
        else
            cls = names.classOf(name);
        if (!cls)
            throw fail(ExchangeMessages::unknownClass(letter.isEmpty() ? name : letter));
        const std::int32_t x = coordinateOfWord(field(xColumn), fail);
        const std::int32_t y = coordinateOfWord(field(yColumn), fail);
        markers.push_back({*cls, x, y});
    }
    file.close();
    return markers;
}

// ---- GeoJSON ----

QByteArray geoJsonText(const std::vector<MarkerCentre> &markers, const ClassNames &names)
{
    // Points are gathered by class because each class becomes one MultiPoint feature. Within a
    // class they keep their order; the order between classes is lost.
    std::array<QJsonArray, MarkerClassCount> points;
    for (const MarkerCentre &m : markers)
        points[size_t(classIndex(m.cls))].append(QJsonArray{m.x, m.y});
    QJsonArray features;
    for (MarkerClass c : AllMarkerClasses) {
        QJsonArray &classPoints = points[size_t(classIndex(c))];
        // Without markers at all the features stay an empty array, which readGeoJson takes as a
        // file of no markers.
        if (classPoints.isEmpty())
            continue;
        const QRgb colour = classColor(c);
        // The name is what readGeoJson finds the class by, so a class without a name needs its
        // letter here. The colour is not read back.
        const QJsonObject classification{{QStringLiteral("name"), names.nameOrLetter(c)},
                                         {QStringLiteral("color"), QJsonArray{qRed(colour), qGreen(colour), qBlue(colour)}}};
        const QJsonObject geometry{{QStringLiteral("type"), QStringLiteral("MultiPoint")},
                                   {QStringLiteral("coordinates"), classPoints}};
        const QJsonObject properties{{QStringLiteral("objectType"), QStringLiteral("annotation")},
                                     {QStringLiteral("classification"), classification}};
        features.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("Feature")},
                                    {QStringLiteral("geometry"), geometry},
                                    {QStringLiteral("properties"), properties}});
    }
    const QJsonObject collection{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                                 {QStringLiteral("features"), features}};
    return QJsonDocument(collection).toJson(QJsonDocument::Compact) + '\n';
}

// The whole file, refused past limit bytes.
QByteArray readBounded(const QString &path, std::int64_t limitMiB)
{
    TextFileReader file(path);
    QByteArray bytes;
    // From MiB to bytes: 64 << 20 is 67108864.
    const qsizetype limit = qsizetype(limitMiB) << 20;
    char chunk[ChunkSize];
    while (const std::size_t n = file.read(chunk, sizeof chunk)) {
        // Tested before appending, so bytes never grows past the limit; a file of exactly the
        // limit is accepted.
        if (bytes.size() + qsizetype(n) > limit)
            throw ExchangeMessages::tooLarge(path, limitMiB);
        bytes.append(chunk, qsizetype(n));
    }
    file.close();
    return bytes;
}

// Accepts a FeatureCollection, a single Feature or a bare array of features. One feature that is
// not made of classified points refuses the whole file.
std::vector<MarkerCentre> readGeoJson(const QString &path, const ClassNames &names)
{
    const QByteArray bytes = readBounded(path, MaxGeoJsonMiB);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        const std::int64_t line = 1 + QByteArrayView(bytes).first(std::min<qsizetype>(error.offset, bytes.size())).count('\n');
        throw ExchangeMessages::onLine(path, line, ExchangeMessages::notJson(error.errorString()));
    }
    QJsonArray features;
    if (document.isArray()) {
        features = document.array();
    } else {
        const QJsonObject root = document.object();
        const QString type = root.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("FeatureCollection") && root.value(QStringLiteral("features")).isArray())
            features = root.value(QStringLiteral("features")).toArray();
        else if (type == QLatin1String("Feature"))
            features.append(root);
        else
            throw ExchangeMessages::onLine(path, 1, ExchangeMessages::notFeatures());
    }
    std::vector<MarkerCentre> markers;
    std::int64_t number = 0;
    for (const QJsonValue &value : std::as_const(features)) {
        // Features are numbered from 1 in messages, since the parsed JSON no longer knows its
        // lines.
        ++number;
        const auto fail = [&](const QString &what) { return ExchangeMessages::inFeature(path, number, what); };
        const QJsonObject feature = value.toObject();
        // toObject gives an empty object for any other kind of value, so wrong kinds in the steps
        // below show up as empty strings and are refused there.
        if (!value.isObject() || feature.value(QStringLiteral("type")).toString() != QLatin1String("Feature"))
            throw fail(ExchangeMessages::notAFeature());
        const QJsonObject geometry = feature.value(QStringLiteral("geometry")).toObject();
        const QString type = geometry.value(QStringLiteral("type")).toString();
        const QJsonValue coordinates = geometry.value(QStringLiteral("coordinates"));
        // A geometry that is missing or null has an empty type, reported as "null".
        if (type != QLatin1String("Point") && type != QLatin1String("MultiPoint"))
            throw fail(ExchangeMessages::notPoints(type.isEmpty() ? QStringLiteral("null") : type));
        const QJsonObject properties = feature.value(QStringLiteral("properties")).toObject();
        const QJsonValue classification = properties.value(QStringLiteral("classification"));
        // The classification may be an object with a name or simply a string. Anything else gives
        // an empty string and is refused as having no classification.
        const QString className = classification.isObject()
                                      ? classification.toObject().value(QStringLiteral("name")).toString()
                                      : classification.toString();
        if (className.isEmpty())
            throw fail(ExchangeMessages::noClassification());
        const auto cls = names.classOf(className);
        if (!cls)
            throw fail(ExchangeMessages::unknownClass(className));
        // Takes the first two numbers of a position and ignores further ones, such as a height.
        // Numbers written as strings are refused.
        auto point = [&](const QJsonValue &p) {
            const QJsonArray xy = p.toArray();
            if (!p.isArray() || xy.size() < 2 || !xy[0].isDouble() || !xy[1].isDouble())
                throw fail(ExchangeMessages::badCoordinates());
            const auto x = coordinateOf(xy[0].toDouble());
            const auto y = coordinateOf(xy[1].toDouble());
            // Names x if it is at fault, otherwise y; 17 significant digits are enough to show a
            // double exactly enough to tell it from any other.
            if (!x || !y)
                throw fail(ExchangeMessages::outOfRange(QString::number(!x ? xy[0].toDouble() : xy[1].toDouble(), 'g', 17)));
            markers.push_back({*cls, *x, *y});
        };
        if (type == QLatin1String("Point")) {
            point(coordinates);
        } else {
            // Asked explicitly because toArray would turn a wrong value into an empty array and
            // the feature's points would vanish without a message.
            if (!coordinates.isArray())
                throw fail(ExchangeMessages::badCoordinates());
            for (const QJsonValue &p : coordinates.toArray())
                point(p);
        }
    }
    return markers;
}

// ---- The Cell Counter XML ----

QByteArray cellCounterText(const QString &pictureFileName, const std::vector<MarkerCentre> &markers,
                           const ClassNames &names)
{
    // Holds pointers into markers, which stays unchanged while the text is built.
    std::array<std::vector<const MarkerCentre *>, MarkerClassCount> byType;
    for (const MarkerCentre &m : markers)
        byType[size_t(classIndex(m.cls))].push_back(&m);
    QByteArray text;
    text.reserve(qsizetype(512 + markers.size() * 110));
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("CellCounter_Marker_File"));
    xml.writeStartElement(QStringLiteral("Image_Properties"));
    xml.writeTextElement(QStringLiteral("Image_Filename"), shownName(QFileInfo(pictureFileName).fileName()));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Marker_Data"));
    xml.writeTextElement(QStringLiteral("Current_Type"), QStringLiteral("1"));
    // Every class gets its Marker_Type, even one without markers.
    for (MarkerClass c : AllMarkerClasses) {
        xml.writeStartElement(QStringLiteral("Marker_Type"));
        // Types count from 1. readCellCounter turns the number back with AllMarkerClasses[type -
        // 1], so the order of that array and classIndex must agree.
        xml.writeTextElement(QStringLiteral("Type"), QString::number(classIndex(c) + 1));
        // For other readers of the file only: readCellCounter goes by the type's number and passes
        // over the name.
        if (!names.name(c).isEmpty())
            xml.writeTextElement(QStringLiteral("Name"), names.name(c));
        for (const MarkerCentre *m : byType[size_t(classIndex(c))]) {
            xml.writeStartElement(QStringLiteral("Marker"));
            xml.writeTextElement(QStringLiteral("MarkerX"), QString::number(m->x));
            xml.writeTextElement(QStringLiteral("MarkerY"), QString::number(m->y));
            // Markers have no depth here; 1 is also what the reader assumes when the element is
            // missing, and it leaves out anything above.
            xml.writeTextElement(QStringLiteral("MarkerZ"), QStringLiteral("1"));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// The elements of a Cell Counter file the reader looks at; every other is Other.
enum class CellCounterElement { Other, Root, ImageFilename, MarkerType, Type, Marker, MarkerX, MarkerY, MarkerZ };

// Judges a name by its parent, so a Type counts only directly within a Marker_Type and a MarkerX
// only within a Marker. Containers such as Marker_Data are Other, and their children are looked up
// in the default branch, which is how Marker_Type is found at any depth there.
CellCounterElement cellCounterElement(QStringView name, CellCounterElement parent)
{
    using E = CellCounterElement;
    switch (parent) {
    case E::Marker:
        if (name == u"MarkerX")
            return E::MarkerX;
        if (name == u"MarkerY")
            return E::MarkerY;
        if (name == u"MarkerZ")
            return E::MarkerZ;
        return E::Other;
    case E::MarkerType:
        if (name == u"Marker")
            return E::Marker;
        if (name == u"Type")
            return E::Type;
        return E::Other;
    default:
        if (name == u"Marker_Type")
            return E::MarkerType;
        if (name == u"Image_Filename")
            return E::ImageFilename;
        return E::Other;
    }
}

// The whole number of an element's text, as a coordinate is read.
std::int32_t wholeNumber(QStringView text, const std::function<AppError(const QString &)> &fail)
{
    // Plain integers take the short way. Others go through coordinateOfWord, so "12.6" becomes 13
    // and 3000000000, too large for an int, is refused as out of range.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok)
        return value;
    return coordinateOfWord(text.toString(), fail);
}

// Feeds the XML parser piece by piece and keeps a stack of open elements. A value is converted at
// its end tag and a marker is judged at its own, so MarkerX, MarkerY and MarkerZ may come in any
// order, but Type must precede the markers of its Marker_Type. notes may be null.
std::vector<MarkerCentre> readCellCounter(const QString &path, MarkerFileNotes *notes)
{
    using E = CellCounterElement;
    TextFileReader file(path);
    QXmlStreamReader xml;
    std::vector<char> chunk(ChunkSize);
    bool fileEnded = false;
    auto fail = [&](const QString &what) { return ExchangeMessages::onLine(path, xml.lineNumber(), what); };

    std::vector<MarkerCentre> markers;
    std::vector<E> open; // the elements the reader stands in
    QString text;        // of the value element it stands in
    // What the reader has met of the present type and marker.
    std::int32_t type = 0, x = 0, y = 0, z = 1;
    bool hasType = false, hasX = false, hasY = false;
    QString imageName;
    bool rootSeen = false;
    bool rootClosed = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // This error only says that the parser has used up its data. It is the one error it can go
        // on from, once addData has brought more; the first call meets it too, as nothing has been
        // fed yet.
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !fileEnded) {
            const std::size_t n = file.read(chunk.data(), chunk.size());
            if (n == 0) {
                fileEnded = true;
                // The root closed: what may follow it (comments, blanks) is of no concern.
                if (rootClosed)
                    break;
                if (!rootSeen)
                    throw ExchangeMessages::onLine(path, xml.lineNumber(), ExchangeMessages::notCellCounter());
                throw fail(ExchangeMessages::notXml(xml.errorString()));
            }
            // The QByteArray copies the bytes, so chunk is free for the next read.
            xml.addData(QByteArray(chunk.data(), qsizetype(n)));
            continue;
        }
        if (xml.hasError())
            throw fail(ExchangeMessages::notXml(xml.errorString()));
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement) {
            E element = E::Root;
            if (!rootSeen) {
                if (xml.name() != u"CellCounter_Marker_File")
                    throw fail(ExchangeMessages::notCellCounter());
                rootSeen = true;
            } else {
                element = cellCounterElement(xml.name(), open.empty() ? E::Other : open.back());
            }
            // Elements of no interest are pushed as well, so that each end tag pops its own entry.
            open.push_back(element);
            text.clear();
            // Forgetting the type here makes a Marker without a preceding Type an error, rather
            // than a marker of the previous type.
            if (element == E::MarkerType) {
                hasType = false;
            } else if (element == E::Marker) {
                // The same for the coordinates, which must not carry over from the last marker.
                // The depth is optional and starts at 1.
                hasX = hasY = false;
                z = 1;
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (!open.empty() && (open.back() == E::ImageFilename || open.back() == E::Type ||
                                  open.back() == E::MarkerX || open.back() == E::MarkerY || open.back() == E::MarkerZ)) {
                // Appended, not assigned, because the parser may hand over one element's text in
                // several pieces, for instance where a chunk ends.
                text += xml.text();
                if (text.size() > MaxXmlText)
                    throw fail(ExchangeMessages::recordTooLong(MaxXmlText));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const E element = open.back();
            open.pop_back();
            rootClosed = open.empty();
            switch (element) {
            case E::ImageFilename:
                imageName = text.trimmed();
                break;
            case E::Type:
                type = wholeNumber(text, fail);
                hasType = true;
                break;
            case E::MarkerX:
                x = wholeNumber(text, fail);
                hasX = true;
                break;
            case E::MarkerY:
                y = wholeNumber(text, fail);
                hasY = true;
                break;
            case E::MarkerZ:
                z = wholeNumber(text, fail);
                break;
            case E::Marker:
                if (!hasType)
                    throw fail(ExchangeMessages::missingElement(QStringLiteral("Type")));
                if (!hasX)
                    throw fail(ExchangeMessages::missingElement(QStringLiteral("MarkerX")));
                if (!hasY)
                    throw fail(ExchangeMessages::missingElement(QStringLiteral("MarkerY")));
                // A type beyond the known classes is counted and left out, not refused; the test
                // also keeps the index below within the array. A marker with both a foreign type
                // and a depth above 1 counts only as a foreign type.
                if (type < 1 || type > MarkerClassCount) {
                    if (notes)
                        ++notes->otherTypes;
                } else if (z > 1) {
                    if (notes)
                        ++notes->otherSlices;
                } else {
                    markers.push_back({AllMarkerClasses[size_t(type - 1)], x, y});
                }
                break;
            default:
                break;
            }
            text.clear();
        }
    }
    if (!rootSeen)
        throw ExchangeMessages::onLine(path, xml.lineNumber(), ExchangeMessages::notCellCounter());
    file.close();
    // The name is set only on success, whereas the counts rise during reading, so notes may hold
    // counts from a file that failed.
    if (notes)
        notes->pictureFileName = imageName;
    return markers;
}

} // namespace

// Goes by the last suffix in any case of letters, not by the contents: "plate.v2.CSV" is CSV.
// Without a known suffix there is no type.
std::optional<MarkerFileType> markerFileTypeOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return MarkerFileType::Text;
    if (suffix == QLatin1String("csv"))
        return MarkerFileType::Csv;
    if (suffix == QLatin1String("geojson") || suffix == QLatin1String("json"))
        return MarkerFileType::GeoJson;
    if (suffix == QLatin1String("xml"))
        return MarkerFileType::CellCounterXml;
    return std::nullopt;
}

QByteArray markerExchangeText(MarkerFileType type, const QString &pictureFileName,
                              const std::vector<MarkerCentre> &markers, const ClassNames &names)
{
    switch (type) {
    case MarkerFileType::Text: {
        // The text file keeps centres; markers of size 0 have their centre at their corner.
        std::vector<Marker> corners;
        corners.reserve(markers.size());
        for (const MarkerCentre &m : markers)
            corners.push_back({m.cls, m.x, m.y});
        return markerFileText(pictureFileName, corners, 0);
    }
    case MarkerFileType::Csv:
        return csvText(markers, names);
    case MarkerFileType::GeoJson:
        return geoJsonText(markers, names);
    case MarkerFileType::CellCounterXml:
        return cellCounterText(pictureFileName, markers, names);
    }
    // Reached only by a value outside the enumerators handled above.
    return {};
}

// Only the text and Cell Counter formats can fill in notes; CSV and GeoJSON leave them as they
// are. The class names matter only to the latter two.
std::vector<MarkerCentre> readMarkerExchangeFile(const QString &path, MarkerFileType type, const ClassNames &names,
                                                 MarkerFileNotes *notes)
{
    return namingFailuresAfter(path, [&]() -> std::vector<MarkerCentre> {
        switch (type) {
        case MarkerFileType::Text: {
            std::vector<MarkerCentre> markers;
            const QByteArray firstLine = readMarkerTextFile(path, [&](const MarkerCentre &m) { markers.push_back(m); });
            // The first line names the picture after "; ", so "; a.png" gives "a.png". With any
            // other first line the name stays as it was.
            if (notes && firstLine.startsWith("; "))
                notes->pictureFileName = nameFromNative(firstLine.mid(2));
            return markers;
        }
        case MarkerFileType::Csv:
            return readCsv(path, names);
        case MarkerFileType::GeoJson:
            return readGeoJson(path, names);
        case MarkerFileType::CellCounterXml:
            return readCellCounter(path, notes);
        }
        return {};
    });
}

void writeMarkerExchangeFile(const QString &path, MarkerFileType type, const QString &pictureFileName,
                             const std::vector<MarkerCentre> &markers, const ClassNames &names)
{
    // The text is complete before replaceTextFile is called, so a failure in building it leaves a
    // file already at path alone.
    namingFailuresAfter(path, [&] { replaceTextFile(path, markerExchangeText(type, pictureFileName, markers, names)); });
}

void exportMarkers(const Workspace &ws, const QString &path, MarkerFileType type, const ClassNames &names)
{
    writeMarkerExchangeFile(path, type, ws.pictureFileName(), ws.store().centres(), names);
}

MarkerImport importMarkers(Workspace &ws, const QString &path, MarkerFileType type, const ClassNames &names)
{
    MarkerImport result;
    std::vector<MarkerCentre> read = readMarkerExchangeFile(path, type, names, &result.notes);
    // Unsigned arithmetic: the store must not hold more than MaxMarkers, or the difference would
    // wrap to a huge room.
    const std::size_t room = std::size_t(MarkerStore::MaxMarkers) - ws.store().markerCount();
    if (read.size() > room) {
        // Counted before the list is cut. With room for 10 and 12 markers read, 2 are reported as
        // left out and the first 10 in the reader's order are added.
        result.leftOutStoreFull = read.size() - room;
        read.resize(room);
    }
    ws.addMarkers(read, Workspace::AddedMarkers::Imported);
    return result;
}

} // namespace spotra
