#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace spotra {

// The messages of the marker exchange files (CSV, GeoJSON, the Cell Counter XML): a file that is
// not what its type says, named with the place where that shows.
struct ExchangeMessages {
    // The texts are in the user's language where the program has a translation.
    Q_DECLARE_TR_FUNCTIONS(spotra::ExchangeMessages)

public:
    // "file, line 7: 'x' is no number"
    static AppError onLine(const QString &path, std::int64_t line, const QString &what)
    {
        return AppError(tr("%1, line %2: %3").arg(path).arg(line).arg(what));
    }
    // "file, feature 3: a Polygon where points are expected"
    static AppError inFeature(const QString &path, std::int64_t feature, const QString &what)
    {
        return AppError(tr("%1, feature %2: %3").arg(path).arg(feature).arg(what));
    }
    static AppError tooLarge(const QString &path, std::int64_t mebibytes)
    {
        return AppError(tr("%1: larger than %2 MiB, which no marker file of this type needs").arg(path).arg(mebibytes));
    }
    static AppError unknownType(const QString &path)
    {
        return AppError(tr("%1: the marker file's type is not known by its name (.txt, .csv, .geojson, .json, .xml)")
                            .arg(path));
    }

    static QString noColumn(const QString &column) { return tr("the header has no %1 column").arg(column); }
    static QString noClassColumn() { return tr("the header has neither a class nor a name column"); }
    static QString unknownClass(const QString &word) { return tr("'%1' is no class letter or class name").arg(word); }
    static QString notANumber(const QString &word) { return tr("'%1' is no number").arg(word); }
    static QString outOfRange(const QString &word) { return tr("%1 is out of range").arg(word); }
    static QString unclosedQuote() { return tr("a quoted field is not closed"); }
    static QString recordTooLong(std::int64_t bytes) { return tr("a record is longer than %1 bytes").arg(bytes); }
    static QString notJson(const QString &reason) { return tr("not valid JSON (%1)").arg(reason); }
    static QString notFeatures() { return tr("not a GeoJSON FeatureCollection, Feature or list of features"); }
    static QString notAFeature() { return tr("not a GeoJSON Feature"); }
    static QString notPoints(const QString &type) { return tr("a %1 where points are expected").arg(type); }
    static QString badCoordinates() { return tr("the coordinates are not a list of points [x, y]"); }
    static QString noClassification() { return tr("the feature has no classification"); }
    static QString notXml(const QString &reason) { return tr("not valid XML (%1)").arg(reason); }
    static QString notCellCounter() { return tr("not an ImageJ Cell Counter marker file"); }
    static QString missingElement(const QString &element) { return tr("a marker without %1").arg(element); }

    // The notice of markers a Cell Counter file holds that have no class here.
    static QString leftOutNotice(std::size_t otherTypes, std::size_t otherSlices)
    {
        return tr("Markers left out: %1 of types other than 1 to 4, %2 on slices other than the first")
            .arg(qulonglong(otherTypes))
            .arg(qulonglong(otherSlices));
    }
};

} // namespace spotra
