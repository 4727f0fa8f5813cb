/*
 * Writes and reads back CSV fields, with the formula guard and the quoting kept as separate steps.
 */
#include "workspace_files/csv_text.h"

#include "core/native_name.h"

namespace spotra {

namespace {

bool startsLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

} // namespace

QByteArray csvField(const QByteArray &utf8)
{
    if (!utf8.contains(',') && !utf8.contains('"') && !utf8.contains('\r') && !utf8.contains('\n'))
        return utf8;
    QByteArray quoted = utf8;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

QByteArray csvRecord(const QList<QByteArray> &fields)
{
    return fields.join(',') + "\r\n";
}

QByteArray csvTextField(const QString &text)
{
    // A file name's bytes that are not UTF-8 show as U+FFFD: the table is UTF-8 text.
    const QByteArray utf8 = shownName(text).toUtf8();
    // The "'" goes on before quoting, so it lands inside the quotes: =1,2 becomes "'=1,2".
    return csvField(startsLikeFormula(text) ? "'" + utf8 : utf8);
}

QString textOfCsvField(const QString &field)
{
    // Testing the rest leaves a name such as 'tis whole.
    if (field.startsWith(u'\'') && startsLikeFormula(QStringView(field).mid(1)))
        return field.mid(1);
    return field;
}

} // namespace spotra
