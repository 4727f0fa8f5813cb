#pragma once

#include "files/text_file.h"
#include "model/picture_scale.h"
#include "model/regions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <optional>
#include <vector>

namespace spotra {

// A picture's regions and scale as a file keeps them.
struct RegionsFile {
    std::vector<Region> regions;
    std::optional<PictureScale> scale;
};

// At most this many regions in a file, and at most this many bytes of it are read.
inline constexpr int MaxRegionsInFile = 10000;
inline constexpr qint64 MaxRegionsFileBytes = qint64(64) << 20;

// The regions as GeoJSON (RFC 7946's structure, coordinates in picture pixels, y down): a
// FeatureCollection with one Feature per region, its outline a Polygon of one closed ring (an
// ellipse as its polygon), its name and how it was drawn in the properties ("name", "shape"); the
// scale, where there is one, in the collection's properties as
// "scale": {"pixel_width": 0.25, "pixel_height": 0.25, "unit": "um"}. UTF-8, ending in a line end.
QByteArray regionsGeoJson(const RegionsFile &file);

// The regions of such a file. A Feature without a name is named "Region n" (n its place); one of
// another shape than the four is a polygon. Anything else fails with a message that says what is
// wrong and where (the feature's number from 1): not JSON (with the byte where it breaks), no
// FeatureCollection, a geometry other than a Polygon, a polygon with holes, coordinates that are
// no ring of number pairs, an outline that is no region (see outlineRefusal()), more than
// MaxRegionsInFile regions, a scale that is not one.
RegionsFile parseRegionsGeoJson(const QByteArray &json);

// Reads the regions file at path (at most MaxRegionsFileBytes); fails naming the file.
RegionsFile readRegionsFile(const QString &path);
// Writes the regions file at path through the one replacement path.
void writeRegionsFile(const QString &path, const RegionsFile &file, LinkAtName link = LinkAtName::Followed);

// The messages of the regions file.
class RegionFileMessages {
    Q_DECLARE_TR_FUNCTIONS(spotra::RegionFileMessages)
public:
    static QString notJson(const QString &error, qint64 offset);
    static QString notFeatureCollection();
    static QString notAFeature(int feature);
    static QString notAPolygon(int feature, const QString &type);
    static QString hasHoles(int feature);
    static QString notARing(int feature);
    static QString notARegion(int feature, const QString &why);
    static QString tooManyRegions(qsizetype regions);
    static QString badScale();
    static QString tooLarge(qint64 bytes);
    static QString cannotRead(const QString &path, const QString &why);
};

} // namespace spotra
