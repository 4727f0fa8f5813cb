#pragma once

#include "codecs/band_encoder.h"
#include "codecs/sample_picture.h"

#include <QByteArrayView>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace spotra {

enum class PictureFormatId { Jpeg, Bitmap, Png, Tiff };

// One picture format the program opens and saves: how its files are known, read and written,
// and how the file dialogs list it. Every rule about which formats there are comes from the list
// of these (pictureFormats()): the read and the save by name or signature, the Open and Save image
// dialogs' entries, the drop rule and a study's listing. A new format is one more row there,
// beside its reader and writer in the files layer.
struct PictureFormat {
    PictureFormatId id;
    // The format as a message names it ("PNG").
    const char *name;
    // The name patterns of its files ("*.tif", "*.tiff"), all "*.<extension>"; the first is the
    // extension a save dialog completes a bare name with.
    QStringList patterns;
    // Whether the dialogs list each pattern as an entry of its own (JPEG's "*.jpg" and "*.jpeg")
    // or all of them as one entry (TIFF's).
    bool entryPerPattern;
    // What the Open image and Save image dialogs call it (translatable, in the context
    // "spotra::PictureFormat"); the patterns are added after it, untranslated.
    const char *openDescription;
    const char *saveDescription;
    // Whether the first bytes of a file (at least signatureLength of them) are this format's
    // signature; null for a format told by its name alone.
    bool (*hasSignature)(QByteArrayView head);
    // Reads the picture of a file of this format, and writes one composed band by band.
    SamplePicture (*read)(const QString &path, ReadingNotes *notes);
    void (*write)(const QString &path, QSize size, const BandComposer &composeBand);
    // What its files may hold beyond 8-bit samples of one picture.
    bool holds16BitSamples;
    bool holdsPages;
};

// Every format, in the order the Open image dialog lists them.
const QList<PictureFormat> &pictureFormats();
const PictureFormat &pictureFormat(PictureFormatId id);

// The format a file of no known signature, or a name of no known extension, is taken for: JPEG.
const PictureFormat &fallbackPictureFormat();

// The format a picture is saved in by its name: the one whose patterns its extension matches (in
// any case of ASCII letters), the fallback for every other name.
const PictureFormat &pictureFormatOfName(const QString &name);

// The number of first bytes of a file formatSignedBy() looks at.
inline constexpr int SignatureLength = 8;

// The format whose signature the first bytes of a file are; null where none is (also for fewer
// bytes than a signature has).
const PictureFormat *formatSignedBy(QByteArrayView head);

// The name patterns of the pictures the program opens ("*.jpg", ...), as the Open image dialog's
// "All supported formats" entry lists them; a study lists the files of its folder by them too.
QStringList supportedPicturePatterns();

// Whether the last component of the name matches one of supportedPicturePatterns(), in any case.
bool isSupportedPictureName(const QString &name);

// An entry of a file dialog's list of file types: its description in the user's language and the
// name patterns it shows.
struct FileTypeEntry {
    QString description;
    QStringList patterns;
    bool operator==(const FileTypeEntry &) const = default;
};

// The entries of the format in the Open image and Save image dialogs.
QList<FileTypeEntry> openEntriesOf(const PictureFormat &format);
QList<FileTypeEntry> saveEntriesOf(const PictureFormat &format);

// The formats' entries in the Open image dialog, in the list's order; in the Save image dialog,
// the entries of first before the rest (it is the format the dialog proposes).
QList<FileTypeEntry> pictureOpenEntries();
QList<FileTypeEntry> pictureSaveEntries(PictureFormatId first);

} // namespace spotra
