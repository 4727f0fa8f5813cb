#pragma once

#include "analysis/count_comparison.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace spotra {

// The agreement of two counts as CSV (RFC 4180, every line ending in CR LF): the header
// "class,window,reference,matched,missed,extra,precision,recall,f1,radius", then one row for each
// class (R, G, B, K) and one, "all", with the sums over the classes. Precision, recall and F1 are
// written with three decimals, and left empty where they would divide by zero. The class names are
// written as text fields (csvTextField()).
QByteArray comparisonTable(const std::array<AgreementCounts, MarkerClassCount> &classes, double radius);

// Writes the table to path; an existing file is replaced only when complete.
void exportComparisonTable(const QString &path, const std::array<AgreementCounts, MarkerClassCount> &classes,
                           double radius);

// The markers of a marker text file, with their centres as the file gives them.
std::vector<MarkerCentre> readMarkerCentres(const QString &path);

} // namespace spotra
