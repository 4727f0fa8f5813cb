/*
 * Finds a name's extension, dot included, in capitals for comparison.
 */
#include "workspace_files/file_name.h"


namespace spotra {

QString upperExtension(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
    if (dot < 0 || dot < slash)
        return {};
    QString ext = name.mid(dot);
    // Only a to z change, whatever the locale.
    for (QChar &ch : ext) {
        const char16_t u = ch.unicode();
        if (u >= u'a' && u <= u'z')
            ch = QChar(char16_t(u - (u'a' - u'A')));
    }
    return ext;
}

bool isBitmapName(const QString &name)
{
    return upperExtension(name) == QLatin1String(".BMP");
}

} // namespace spotra
