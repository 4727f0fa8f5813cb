#include "workspace_files/file_name.h"

#include "core/native_name.h"
#include <QRegularExpression>

namespace spotra {

QString upperExtension(const QString &name)
{
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    QString ext = name.mid(dot);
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

SavedFormat savedFormatOf(const QString &name)
{
    const QString ext = upperExtension(name);
    if (ext == QLatin1String(".BMP"))
        return SavedFormat::Bitmap;
    if (ext == QLatin1String(".PNG"))
        return SavedFormat::Png;
    if (ext == QLatin1String(".TIF") || ext == QLatin1String(".TIFF"))
        return SavedFormat::Tiff;
    return SavedFormat::Jpeg;
}

QStringList supportedPicturePatterns()
{
    return {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
            QStringLiteral("*.png"), QStringLiteral("*.tif"),  QStringLiteral("*.tiff")};
}

bool isSupportedPictureName(const QString &name)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> made;
        for (const QString &pattern : supportedPicturePatterns())
            made.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                           QRegularExpression::CaseInsensitiveOption));
        return made;
    }();
    // A regular expression matches valid text only: a name's bytes that are not UTF-8 are matched
    // as U+FFFD.
    const QString last = shownName(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    for (const QRegularExpression &pattern : patterns)
        if (pattern.match(last).hasMatch())
            return true;
    return false;
}

} // namespace spotra
