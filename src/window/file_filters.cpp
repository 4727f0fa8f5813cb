/*
 * Builds the filter lists for the window's file dialogs, from fixed entries for text and CSV files
 * and by converting the picture formats' own entries through dialogFilter(). Each list is built
 * anew on every call, so the descriptions translated here follow the translators installed at that
 * moment. Entries keep the order in which they are joined.
 */
#include "window/file_filters.h"

#include <QCoreApplication>

namespace spotra {

namespace {

QString translated(const char *text)
{
    // The context must equal the one in the QT_TRANSLATE_NOOP marks below; otherwise the lookup
    // misses and the source text appears.
    return QCoreApplication::translate("spotra::FileFilters", text);
}

FileDialogFilter allFiles()
{
    return {.description = translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "All files")),
            .patterns = {QStringLiteral("*.*")}};
}

} // namespace

QList<FileDialogFilter> dialogFilter(const QList<FileTypeEntry> &entries)
{
    QList<FileDialogFilter> filters;
    for (const FileTypeEntry &entry : entries)
        filters.append({.description = entry.description, .patterns = entry.patterns});
    return filters;
}

QList<FileDialogFilter> pictureOpenFilter()
{
    // The one entry that has always shown its patterns as it lists them, separated by ';'.
    const FileDialogFilter supported{
        .description = translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "All supported formats")),
        .patterns = supportedPicturePatterns(),
        .shownSeparator = QLatin1Char(';')};
    // The type is spelled out because a bare braced list cannot be an operand of +.
    return QList<FileDialogFilter>{allFiles(), supported} + dialogFilter(pictureOpenEntries());
}

QList<FileDialogFilter> pictureSaveFilter()
{
    return dialogFilter(pictureSaveEntries(PictureFormatId::Bitmap));
}

QList<FileDialogFilter> textFilter()
{
    return {{.description = translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "Text files")),
             .patterns = {QStringLiteral("*.txt")}},
            allFiles()};
}

QList<FileDialogFilter> tableFilter()
{
    return {{.description = translated(QT_TRANSLATE_NOOP("spotra::FileFilters", "CSV files")),
             .patterns = {QStringLiteral("*.csv")}},
            allFiles()};
}

QList<FileDialogFilter> maskSaveFilter()
{
    return dialogFilter(saveEntriesOf(pictureFormat(PictureFormatId::Bitmap)));
}

QList<FileDialogFilter> maskOpenFilter()
{
    return QList<FileDialogFilter>{allFiles()} + dialogFilter(openEntriesOf(pictureFormat(PictureFormatId::Bitmap)));
}

} // namespace spotra
