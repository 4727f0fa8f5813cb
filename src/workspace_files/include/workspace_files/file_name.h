#pragma once

#include <QString>
#include <QStringList>

namespace spotra {

// The extension of a file name: from the last "." of its last path component to the end,
// dot included; empty when that component has no dot. ASCII letters are turned to upper case.
QString upperExtension(const QString &name);

// Whether the name is read and written as a Windows bitmap (extension ".BMP" in any case).
bool isBitmapName(const QString &name);

// The format a picture is saved in by its name: bitmap for ".BMP", PNG for ".PNG", TIFF for
// ".TIF" and ".TIFF" (any case), JPEG for every other name.
enum class SavedFormat { Bitmap, Png, Tiff, Jpeg };
SavedFormat savedFormatOf(const QString &name);

// The name patterns of the pictures the program opens ("*.jpg", ...), as the Open image dialog's
// "All supported formats" entry lists them; a study lists the files of its folder by them too.
QStringList supportedPicturePatterns();

// Whether the last component of the name matches one of supportedPicturePatterns(), in any case.
bool isSupportedPictureName(const QString &name);

} // namespace spotra
