/*
 * Turns class names into labels and finds classes from words, falling back on the class letter
 * where a name is empty. Both readers fill a fresh ClassNames through setName(), which trims, so a
 * name of blanks counts as none. The list reader gives up at the first bad part, while the JSON
 * reader passes over values that are not strings.
 */
#include "workspace_files/class_names.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace spotra {

QString ClassNames::nameOrLetter(MarkerClass c) const
{
    return name(c).isEmpty() ? QString(QLatin1Char(classLetter(c))) : name(c);
}

QString ClassNames::heading(MarkerClass c) const
{
    const QString letter(QLatin1Char(classLetter(c)));
    return name(c).isEmpty() ? letter : letter + QStringLiteral(": ") + name(c);
}

std::optional<MarkerClass> ClassNames::classOf(QStringView word) const
{
    const QStringView trimmed = word.trimmed();
    // Without the 0x80 bound the cast to char could fold a wider character onto a letter: U+0152
    // cut to one byte is 0x52, 'R'.
    if (trimmed.size() == 1 && trimmed.front().unicode() < 0x80)
        if (const auto c = classFromLetter(char(trimmed.front().unicode())))
            return c;
    if (trimmed.isEmpty())
        return std::nullopt;
    // Where two classes share a name, the earlier in R, G, B, K order is found.
    for (MarkerClass c : AllMarkerClasses)
        if (!name(c).isEmpty() && trimmed.compare(name(c), Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

bool ClassNames::isEmpty() const
{
    for (const QString &n : names)
        if (!n.isEmpty())
            return false;
    return true;
}

QByteArray classNamesJson(const ClassNames &names)
{
    QJsonObject object;
    for (MarkerClass c : AllMarkerClasses)
        if (!names.name(c).isEmpty())
            object.insert(QString(QLatin1Char(classLetter(c))), names.name(c));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<ClassNames> classNamesFromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ClassNames names;
    for (MarkerClass c : AllMarkerClasses) {
        const QJsonValue value = object.value(QString(QLatin1Char(classLetter(c))));
        if (value.isString())
            names.setName(c, value.toString());
    }
    return names;
}

std::optional<ClassNames> classNamesFromList(const QString &list)
{
    ClassNames names;
    if (list.trimmed().isEmpty())
        return names;
    for (const QString &part : list.split(QLatin1Char(','))) {
        // The first "=" divides the part, so "R=a=b" names R "a=b". A trailing comma leaves an
        // empty part, which fails the whole list.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            return std::nullopt;
        const QString letter = part.left(equals).trimmed();
        if (letter.size() != 1 || letter[0].unicode() >= 0x80)
            return std::nullopt;
        const auto c = classFromLetter(char(letter[0].unicode()));
        if (!c)
            return std::nullopt;
        // A letter given twice keeps its later name.
        names.setName(*c, part.mid(equals + 1));
    }
    return names;
}

} // namespace spotra
