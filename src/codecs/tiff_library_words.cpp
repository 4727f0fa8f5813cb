/*
 * Turns libtiff's error text into a short translated sentence. The text is searched for known
 * phrases from top to bottom and the first hit decides, so the order of the tests is part of the
 * logic. Missing-field errors go through a regular expression that picks out the field's name, and
 * text that matches nothing is handed back as it came.
 */
#include "tiff_library_words.h"

#include "codecs/codec_messages.h"
#include "core/app_error.h"

#include <QRegularExpression>

namespace spotra {

QString plainTiffLibraryWords(const char *libraryText)
{
    const QString text = QString::fromLatin1(libraryText);
    // Looks for a case-sensitive substring, so names and numbers that libtiff puts around a phrase
    // do not matter.
    const auto says = [&](const char *words) { return text.contains(QLatin1String(words)); };
    // A TIFF keeps what it says about a picture (its size, where its data lie, ...) in a directory
    // of fields, which the header points to.
    if (says("zero tag directories") || says("TIFF directory (0 elements"))
        return CodecMessages::tr("the picture's description in the file is empty");
    if (says("Sanity check on directory count failed"))
        return CodecMessages::tr("the file points to a picture description where there is none");
    if (says("Can not read TIFF directory count") || says("Error fetching directory count"))
        return CodecMessages::tr("the file points to a picture description past its end");
    // Has to stay below the directory count test: "Can not read TIFF directory count" contains
    // this phrase too and would get the wrong sentence here.
    if (says("Can not read TIFF directory"))
        return CodecMessages::tr("the picture's description runs past the end of the file");
    if (says("Cannot handle zero number of"))
        return CodecMessages::tr("the picture has no width or no height");
    if (says("Cannot read TIFF header"))
        return CodecMessages::tr("the file is too short to be a TIFF");
    if (says("Sanity check on tag count failed"))
        return CodecMessages::tr("a field of the picture's description claims more values than the file holds");
    // Static, so the pattern is built on first use only. The group captures the name between the
    // quotes: a text with required "ImageWidth" field yields ImageWidth.
    static const QRegularExpression missingField(QStringLiteral("TIFF directory is missing required \"(\\w+)\" field"));
    const QRegularExpressionMatch missing = missingField.match(text);
    if (missing.hasMatch()) {
        const QString field = missing.captured(1);
        if (field == QLatin1String("ImageLength"))
            return CodecMessages::tr("the picture's description does not give its height");
        if (field == QLatin1String("ImageWidth"))
            return CodecMessages::tr("the picture's description does not give its width");
        if (field == QLatin1String("StripOffsets") || field == QLatin1String("TileOffsets"))
            return CodecMessages::tr("the picture's description does not say where its data lie");
        return CodecMessages::tr("the picture's description lacks its \"%1\" field").arg(field);
    }
    return text;
}

} // namespace spotra
