/*
 * Builds the agreement table in memory, one row per class and a closing row of sums, and hands the
 * finished bytes to replaceTextFile() for export. Marker centres are read separately, gathered
 * into a vector through a callback in the order they are delivered.
 */
#include "workspace_files/comparison_table.h"

#include "files/text_file.h"
#include "workspace_files/csv_text.h"
#include "workspace_files/marker_text.h"

#include <optional>

namespace spotra {

namespace {

QByteArray ratio(std::optional<double> value)
{
    // A missing ratio becomes an empty field, which keeps it apart from a true zero, written
    // "0.000".
    return value ? QByteArray::number(*value, 'f', 3) : QByteArray();
}

QByteArray row(const QString &name, const AgreementCounts &counts, double radius)
{
    // The fields must stay in the order of the header in comparisonTable(). The 'g' format drops
    // trailing zeros, so a radius of 7.5 is written "7.5".
    return csvRecord({csvTextField(name), QByteArray::number(counts.window), QByteArray::number(counts.reference),
                      QByteArray::number(counts.matched), QByteArray::number(counts.missed()),
                      QByteArray::number(counts.extra()), ratio(counts.precision()), ratio(counts.recall()),
                      ratio(counts.f1()), QByteArray::number(radius, 'g', 15)});
}

} // namespace

QByteArray comparisonTable(const std::array<AgreementCounts, MarkerClassCount> &classes, double radius)
{
    QByteArray text = "class,window,reference,matched,missed,extra,precision,recall,f1,radius\r\n";
    AgreementCounts total;
    for (MarkerClass c : AllMarkerClasses) {
        const AgreementCounts &counts = classes[size_t(classIndex(c))];
        text += row(QString(QLatin1Char(classLetter(c))), counts, radius);
        // The ratios of the "all" row are taken from these sums, not averaged from the class rows.
        total += counts;
    }
    text += row(QStringLiteral("all"), total, radius);
    return text;
}

void exportComparisonTable(const QString &path, const std::array<AgreementCounts, MarkerClassCount> &classes,
                           double radius)
{
    replaceTextFile(path, comparisonTable(classes, radius));
}

std::vector<MarkerCentre> readMarkerCentres(const QString &path)
{
    std::vector<MarkerCentre> centres;
    readMarkerTextFile(path, [&](const MarkerCentre &m) { centres.push_back(m); });
    return centres;
}

} // namespace spotra
