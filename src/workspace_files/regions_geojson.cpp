/*
 * Writes regions and an optional picture scale as a GeoJSON FeatureCollection and reads them back.
 * Reading checks from the outside in: the JSON, the collection, the scale, the number of features,
 * then each feature in turn. It throws at the first thing that does not fit, so a caller gets the
 * full set of regions or none. A missing name or shape gets a default, while a missing geometry is
 * an error. The parser's messages say what is wrong, and the file reader puts the path in front.
 */
#include "workspace_files/regions_geojson.h"

#include "core/app_error.h"
#include "files/file_io.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace spotra {

namespace {

struct ShapeName {
    RegionShape shape;
    const char *name;
};
// Serves both directions, so a name written here is read back as the same shape. A shape left out
// of it would be written as "polygon" and come back as Polygon.
constexpr ShapeName shapeNames[] = {{RegionShape::Rectangle, "rectangle"},
                                    {RegionShape::Ellipse, "ellipse"},
                                    {RegionShape::Polygon, "polygon"},
                                    {RegionShape::Freehand, "freehand"}};

QString nameOf(RegionShape shape)
{
    for (const ShapeName &s : shapeNames)
        if (s.shape == shape)
            return QLatin1String(s.name);
    return QStringLiteral("polygon");
}

// The match is exact, and a missing, unknown or differently spelt name gives Polygon rather than
// an error: the corners hold the outline, whatever the name says.
RegionShape shapeOf(const QString &name)
{
    for (const ShapeName &s : shapeNames)
        if (name == QLatin1String(s.name))
            return s.shape;
    return RegionShape::Polygon;
}

// Returns the corners without the closing one: [[[0,0],[4,0],[4,3],[0,0]]] gives three corners.
// The feature number serves the error messages alone.
std::vector<QPointF> ringOf(const QJsonValue &coordinates, int feature)
{
    if (!coordinates.isArray())
        throw AppError(RegionFileMessages::notARing(feature));
    const QJsonArray rings = coordinates.toArray();
    // In GeoJSON the rings after the first are holes. They are refused, since dropping them would
    // change the region's area without a word.
    if (rings.size() > 1)
        throw AppError(RegionFileMessages::hasHoles(feature));
    if (rings.isEmpty() || !rings[0].isArray())
        throw AppError(RegionFileMessages::notARing(feature));
    const QJsonArray ring = rings[0].toArray();
    // One more position than MaxRegionCorners is let through for the closing one. The test comes
    // before the reserve, so an overlong ring costs no memory for corners.
    if (ring.size() > MaxRegionCorners + 1)
        throw AppError(RegionFileMessages::notARegion(feature, RegionMessages::tooManyCorners(ring.size())));
    std::vector<QPointF> corners;
    corners.reserve(size_t(ring.size()));
    for (const QJsonValue &position : ring) {
        const QJsonArray pair = position.toArray();
        // A position may carry an altitude after x and y, which a picture has no use for.
        if (!position.isArray() || pair.size() < 2 || !pair[0].isDouble() || !pair[1].isDouble())
            throw AppError(RegionFileMessages::notARing(feature));
        corners.emplace_back(pair[0].toDouble(), pair[1].toDouble());
    }
    // The ring is closed in the file: its last position repeats its first.
    if (corners.size() > 1 && corners.back() == corners.front())
        corners.pop_back();
    // Comes after the closing position is gone, so the outline is judged by its true corners.
    if (const std::optional<QString> why = outlineRefusal(corners))
        throw AppError(RegionFileMessages::notARegion(feature, *why));
    return corners;
}

// A scale that is absent or null means no scale, but one that is present and wrong refuses the
// whole file, as areas computed without it would be in another unit.
std::optional<PictureScale> scaleOf(const QJsonObject &properties)
{
    if (!properties.contains(QLatin1String("scale")) || properties.value(QLatin1String("scale")).isNull())
        return std::nullopt;
    const QJsonObject s = properties.value(QLatin1String("scale")).toObject();
    const std::optional<LengthUnit> unit = lengthUnitFromName(s.value(QLatin1String("unit")).toString());
    // The unit filled in by value_or never gets out: the test below throws when no unit was found.
    const PictureScale scale{.pixelWidth = s.value(QLatin1String("pixel_width")).toDouble(),
                             .pixelHeight = s.value(QLatin1String("pixel_height")).toDouble(),
                             .unit = unit.value_or(LengthUnit::Micrometre)};
    if (!unit || !scale.isValid())
        throw AppError(RegionFileMessages::badScale());
    return scale;
}

} // namespace

// The reverse of parseRegionsGeoJson. Without a scale the collection still gets its "properties"
// object, an empty one, which scaleOf reads as no scale.
QByteArray regionsGeoJson(const RegionsFile &file)
{
    QJsonArray features;
    for (const Region &r : file.regions) {
        QJsonArray ring;
        for (const QPointF &p : r.corners)
            ring.append(QJsonArray{p.x(), p.y()});
        // GeoJSON wants a ring's last position to repeat its first; ringOf takes it off again. A
        // region without corners has no first one to repeat and gives an empty ring.
        if (!r.corners.empty())
            ring.append(QJsonArray{r.corners.front().x(), r.corners.front().y()});
        // A polygon's coordinates are a list of rings; ours is the outer one alone. (Braces around
        // one array would copy it rather than nest it, with some compilers.)
        QJsonArray rings;
        rings.append(ring);
        features.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("Feature")},
            {QStringLiteral("geometry"),
             QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")}, {QStringLiteral("coordinates"), rings}}},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("name"), r.name}, {QStringLiteral("shape"), nameOf(r.shape)}}},
        });
    }
    QJsonObject properties;
    if (file.scale)
        properties.insert(QStringLiteral("scale"), QJsonObject{{QStringLiteral("pixel_width"), file.scale->pixelWidth},
                                                              {QStringLiteral("pixel_height"), file.scale->pixelHeight},
                                                              {QStringLiteral("unit"), lengthUnitCode(file.scale->unit)}});
    const QJsonObject collection{{QStringLiteral("type"), QStringLiteral("FeatureCollection")},
                                 {QStringLiteral("properties"), properties},
                                 {QStringLiteral("features"), features}};
    return QJsonDocument(collection).toJson(QJsonDocument::Compact) + '\n';
}

// Works on bytes alone and knows no path, so its messages are written to follow one, as in
// cannotRead.
RegionsFile parseRegionsGeoJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(RegionFileMessages::notJson(error.errorString(), error.offset));
    // Qt's accessors give an empty object, array or string for a value of another type, so wrong
    // types do not fail here but are caught by the tests that follow.
    const QJsonObject collection = document.object();
    if (!document.isObject() || collection.value(QLatin1String("type")).toString() != QLatin1String("FeatureCollection") ||
        !collection.value(QLatin1String("features")).isArray())
        throw AppError(RegionFileMessages::notFeatureCollection());
    RegionsFile file;
    file.scale = scaleOf(collection.value(QLatin1String("properties")).toObject());
    const QJsonArray features = collection.value(QLatin1String("features")).toArray();
    if (features.size() > MaxRegionsInFile)
        throw AppError(RegionFileMessages::tooManyRegions(features.size()));
    int number = 0;
    for (const QJsonValue &value : features) {
        // Counted from 1 for the messages and the default names: a third feature without a name
        // gets defaultRegionName(3).
        ++number;
        const QJsonObject feature = value.toObject();
        if (!value.isObject() || feature.value(QLatin1String("type")).toString() != QLatin1String("Feature"))
            throw AppError(RegionFileMessages::notAFeature(number));
        const QJsonObject geometry = feature.value(QLatin1String("geometry")).toObject();
        // Empty when the geometry is missing or null; notAPolygon has a wording of its own for
        // that.
        const QString type = geometry.value(QLatin1String("type")).toString();
        if (type != QLatin1String("Polygon"))
            throw AppError(RegionFileMessages::notAPolygon(number, type));
        const QJsonObject properties = feature.value(QLatin1String("properties")).toObject();
        Region region;
        region.corners = ringOf(geometry.value(QLatin1String("coordinates")), number);
        region.name = properties.value(QLatin1String("name")).toString();
        if (region.name.isEmpty())
            region.name = defaultRegionName(number);
        region.shape = shapeOf(properties.value(QLatin1String("shape")).toString());
        file.regions.push_back(std::move(region));
    }
    return file;
}

// Errors from the parser are thrown anew with the path added; those of openRegularFile pass
// through as they are.
RegionsFile readRegionsFile(const QString &path)
{
    QFile f;
    openRegularFile(f, path);
    if (f.size() > MaxRegionsFileBytes)
        throw AppError(RegionFileMessages::cannotRead(path, RegionFileMessages::tooLarge(f.size())));
    // The file may have grown since its size was asked. Reading one byte more than allowed shows
    // this without taking in the rest.
    const QByteArray bytes = f.read(MaxRegionsFileBytes + 1);
    if (bytes.size() > MaxRegionsFileBytes)
        throw AppError(RegionFileMessages::cannotRead(path, RegionFileMessages::tooLarge(bytes.size())));
    try {
        return parseRegionsGeoJson(bytes);
    } catch (const AppError &e) {
        throw AppError(RegionFileMessages::cannotRead(path, e.message()));
    }
}

// The whole text is built before the file is touched.
void writeRegionsFile(const QString &path, const RegionsFile &file, LinkAtName link)
{
    writeFileAtomically(path, regionsGeoJson(file), link);
}

QString RegionFileMessages::notJson(const QString &error, qint64 offset)
{
    return tr("it is not JSON: %1 at byte %2").arg(error).arg(offset);
}

QString RegionFileMessages::notFeatureCollection()
{
    return tr("it is no GeoJSON FeatureCollection");
}

QString RegionFileMessages::notAFeature(int feature)
{
    return tr("feature %1 is no GeoJSON Feature").arg(feature);
}

QString RegionFileMessages::notAPolygon(int feature, const QString &type)
{
    return type.isEmpty() ? tr("feature %1 has no geometry; a region is a Polygon").arg(feature)
                          : tr("feature %1 is a %2; a region is a Polygon").arg(feature).arg(type);
}

QString RegionFileMessages::hasHoles(int feature)
{
    return tr("feature %1 is a polygon with holes, which a region cannot have").arg(feature);
}

QString RegionFileMessages::notARing(int feature)
{
    return tr("the coordinates of feature %1 are no ring of x, y numbers").arg(feature);
}

QString RegionFileMessages::notARegion(int feature, const QString &why)
{
    return tr("feature %1: %2").arg(feature).arg(why);
}

QString RegionFileMessages::tooManyRegions(qsizetype regions)
{
    return tr("it holds %1 regions, more than %2").arg(regions).arg(MaxRegionsInFile);
}

QString RegionFileMessages::badScale()
{
    return tr("its scale is no pixel width and height greater than 0 in nm, um, mm, cm or m");
}

QString RegionFileMessages::tooLarge(qint64 bytes)
{
    return tr("it has %1 bytes, more than %2").arg(bytes).arg(MaxRegionsFileBytes);
}

// Both values go into one arg() call, which replaces the markers in a single pass: a path that
// itself contains "%2" is not filled in with the reason.
QString RegionFileMessages::cannotRead(const QString &path, const QString &why)
{
    return tr("Cannot read regions from %1: %2.").arg(path, why);
}

} // namespace spotra
