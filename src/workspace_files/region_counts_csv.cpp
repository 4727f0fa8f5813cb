/*
 * Turns region counts into CSV, one record per region with its area, its counts, their total and
 * the same numbers per unit of area. The header is separate, so records of several pictures can
 * follow one header; both must keep the same field order.
 */
#include "workspace_files/region_counts_csv.h"

#include "workspace_files/csv_text.h"

#include <QLocale>

#include <cmath>

namespace spotra {

QByteArray regionCountsHeader()
{
    return csvRecord({"picture", "region", "area_px", "area", "R", "G", "B", "K", "total", "R_density", "G_density",
                      "B_density", "K_density", "total_density", "area_unit"});
}

QByteArray exactNumber(double value)
{
    // Whole numbers as a spreadsheet shows them, without an exponent.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QByteArray::number(qint64(value));
    // The shortest digits that read back as the same double: 0.1 gives "0.1".
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

QByteArray regionCountsRecords(const QString &picture, const std::vector<CountRow> &rows,
                               const std::optional<PictureScale> &scale, AreaUnit unit)
{
    // Without a scale no physical area can be told, so the unit asked for gives way to megapixels.
    const AreaUnit used = scale ? unit : AreaUnit::Megapixel;
    QByteArray records;
    for (const CountRow &row : rows) {
        const double area = areaIn(row.areaPx, scale, used);
        QList<QByteArray> fields{csvTextField(picture), csvTextField(row.name), exactNumber(row.areaPx), exactNumber(area)};
        for (const std::uint32_t n : row.counts)
            fields << QByteArray::number(n);
        fields << QByteArray::number(totalOf(row.counts));
        for (const std::uint32_t n : row.counts)
            fields << exactNumber(double(n) / area);
        fields << exactNumber(double(totalOf(row.counts)) / area) << areaUnitCode(used).toUtf8();
        records += csvRecord(fields);
    }
    return records;
}

} // namespace spotra
