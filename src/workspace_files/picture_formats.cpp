/*
 * Holds one constant table that says, for each picture format, which names it goes by, how its
 * first bytes are recognised and which functions read and write it. Lookups by id, by name and by
 * signature walk the table from the top and take the first match, and the file type entries are
 * listed in the same order. A format without a signature test can be found by id or name alone,
 * and a name that matches no pattern gets the fallback format. Descriptions are translated when
 * entries are asked for, not when the table is built.
 */
#include "workspace_files/picture_formats.h"

#include "codecs/codec_messages.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "files/bitmap_file.h"
#include "files/jpeg_file.h"
#include "files/png_file.h"
#include "files/tiff_file.h"
#include "workspace_files/file_name.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace spotra {

namespace {

// Must equal the context given to QT_TRANSLATE_NOOP in the table below; with another string the
// lookup finds no translation and returns the English text.
constexpr char Context[] = "spotra::PictureFormat";

// Turns the null picture that readBmpFile can return into an error, so that users of the table's
// reader need no test of their own for it.
SamplePicture readBitmap(const QString &path, ReadingNotes *notes)
{
    SamplePicture picture = readBmpFile(path, notes);
    if (picture.samples.isNull()) // a zero-byte bitmap holds no picture
        throw CodecMessages::bitmapNotValid(CodecMessages::fileIsEmpty());
    return picture;
}

// QT_TRANSLATE_NOOP only marks a text for translation. The lookup happens here, at each call, so
// it follows the translators installed at that moment.
QString translated(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// JPEG, with an entry per pattern, gives two entries of one description, "*.jpg" and "*.jpeg";
// TIFF gives a single entry that holds both its patterns.
QList<FileTypeEntry> entriesOf(const PictureFormat &format, const char *description)
{
    if (!format.entryPerPattern)
        return {{translated(description), format.patterns}};
    QList<FileTypeEntry> entries;
    for (const QString &pattern : format.patterns)
        entries.append({translated(description), {pattern}});
    return entries;
}

} // namespace

// The list is built at the first call and is const, so the references and pointers that the
// lookups below hand out stay valid while the program runs.
const QList<PictureFormat> &pictureFormats()
{
    // Designated initialisers must keep the order in which PictureFormat declares its fields, so a
    // new field goes in the same place in each entry.
    static const QList<PictureFormat> formats = {
        {.id = PictureFormatId::Jpeg,
         .name = "JPEG",
         .patterns = {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
         .entryPerPattern = true,
         .openDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "JPEG Image File"),
         .saveDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "JPEG Image File"),
         .hasSignature = nullptr,
         .read = readJpegFile,
         .write = writeJpegFile,
         .holds16BitSamples = false,
         .holdsPages = false},
        {.id = PictureFormatId::Bitmap,
         .name = "BMP",
         .patterns = {QStringLiteral("*.bmp")},
         .entryPerPattern = true,
         .openDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "Bitmaps"),
         .saveDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "Windows Bitmap"),
         .hasSignature = nullptr,
         .read = readBitmap,
         .write = writeBmpFile,
         .holds16BitSamples = false,
         .holdsPages = false},
        {.id = PictureFormatId::Png,
         .name = "PNG",
         .patterns = {QStringLiteral("*.png")},
         .entryPerPattern = true,
         .openDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "PNG image"),
         .saveDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "PNG image"),
         .hasSignature = hasPngSignature,
         .read = readPngFile,
         .write = writePngFile,
         .holds16BitSamples = true,
         .holdsPages = false},
        {.id = PictureFormatId::Tiff,
         .name = "TIFF",
         .patterns = {QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
         .entryPerPattern = false,
         .openDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "TIFF image"),
         .saveDescription = QT_TRANSLATE_NOOP("spotra::PictureFormat", "TIFF image"),
         .hasSignature = hasTiffSignature,
         .read = readTiffFile,
         .write = writeTiffFile,
         .holds16BitSamples = true,
         .holdsPages = true},
    };
    return formats;
}

// Every id needs an entry in the table: running past the loop is undefined behaviour, not an error
// that a caller could catch.
const PictureFormat &pictureFormat(PictureFormatId id)
{
    for (const PictureFormat &format : pictureFormats())
        if (format.id == id)
            return format;
    Q_UNREACHABLE();
}

// Returns the table's own element, so a caller can tell by address whether a format is the
// fallback, as readPictureFile does.
const PictureFormat &fallbackPictureFormat()
{
    return pictureFormat(PictureFormatId::Jpeg);
}

// The pattern goes through the same upperExtension as the name, so the two are compared in one
// form. The result does not tell an unknown extension from a JPEG one; isSupportedPictureName
// does.
const PictureFormat &pictureFormatOfName(const QString &name)
{
    const QString ext = upperExtension(name);
    if (!ext.isEmpty())
        for (const PictureFormat &format : pictureFormats())
            for (const QString &pattern : format.patterns)
                if (upperExtension(pattern) == ext)
                    return format;
    return fallbackPictureFormat();
}

// Entries whose hasSignature is null are passed over, so JPEG and BMP are never returned; null
// means no signature known here, not that the file holds no picture.
const PictureFormat *formatSignedBy(QByteArrayView head)
{
    for (const PictureFormat &format : pictureFormats())
        if (format.hasSignature && format.hasSignature(head))
            return &format;
    return nullptr;
}

QStringList supportedPicturePatterns()
{
    QStringList patterns;
    for (const PictureFormat &format : pictureFormats())
        patterns += format.patterns;
    return patterns;
}

// Matches the last part of the path, ignoring case: "/a/b.PNG" is cut to "b.PNG", which fits
// "*.png". A name without a slash is taken whole, since lastIndexOf gives -1 and the cut then
// starts at 0.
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

QList<FileTypeEntry> openEntriesOf(const PictureFormat &format)
{
    return entriesOf(format, format.openDescription);
}

QList<FileTypeEntry> saveEntriesOf(const PictureFormat &format)
{
    return entriesOf(format, format.saveDescription);
}

QList<FileTypeEntry> pictureOpenEntries()
{
    QList<FileTypeEntry> entries;
    for (const PictureFormat &format : pictureFormats())
        entries += openEntriesOf(format);
    return entries;
}

// Puts the given format's entries first and the others after it in table order: for Png that is
// PNG, then JPEG twice, BMP and TIFF.
QList<FileTypeEntry> pictureSaveEntries(PictureFormatId first)
{
    QList<FileTypeEntry> entries = saveEntriesOf(pictureFormat(first));
    for (const PictureFormat &format : pictureFormats())
        if (format.id != first)
            entries += saveEntriesOf(format);
    return entries;
}

} // namespace spotra
