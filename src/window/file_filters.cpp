#include "window/file_filters.h"

#include <QCoreApplication>

namespace spotra {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("spotra::FileFilters", text);
}

// One entry as the dialog shows it and the patterns it lists by. The patterns shown after the
// description are separated by shownSeparator.
QString filterPart(const QString &description, const QStringList &patterns, QChar shownSeparator = QLatin1Char(' '))
{
    return description + QStringLiteral(" (") + patterns.join(shownSeparator) + QStringLiteral(")|")
        + patterns.join(QLatin1Char(';'));
}

QString allFiles()
{
    return filterPart(translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "All files")), {QStringLiteral("*.*")});
}

} // namespace

QString dialogFilter(const QList<FileTypeEntry> &entries)
{
    QStringList parts;
    for (const FileTypeEntry &entry : entries)
        parts << filterPart(entry.description, entry.patterns);
    return parts.join(QLatin1Char('|'));
}

QString pictureOpenFilter()
{
    return allFiles() + QLatin1Char('|')
        + filterPart(translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "All supported formats")),
                     supportedPicturePatterns(), QLatin1Char(';'))
        + QLatin1Char('|') + dialogFilter(pictureOpenEntries());
}

QString pictureSaveFilter()
{
    return dialogFilter(pictureSaveEntries(PictureFormatId::Bitmap));
}

QString textFilter()
{
    return filterPart(translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "Text files")), {QStringLiteral("*.txt")})
        + QLatin1Char('|') + allFiles();
}

QString tableFilter()
{
    return filterPart(translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "CSV files")), {QStringLiteral("*.csv")})
        + QLatin1Char('|') + allFiles();
}

QString maskSaveFilter()
{
    return dialogFilter(saveEntriesOf(pictureFormat(PictureFormatId::Bitmap)));
}

QString maskOpenFilter()
{
    return allFiles() + QLatin1Char('|') + dialogFilter(openEntriesOf(pictureFormat(PictureFormatId::Bitmap)));
}

} // namespace spotra
