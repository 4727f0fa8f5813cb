#pragma once

#include "codecs/sample_picture.h"

#include <QString>

#include <functional>

namespace spotra {

class Workspace;

// Reads the picture file at path (see picture_formats.h). A file that starts with a format's
// signature (TIFF, PNG) is read as one, whatever its name; every other file by its name: a bitmap
// for a ".BMP" name, JPEG otherwise, also for a ".png" or ".tif" name, whose failure as JPEG then
// says in its message that the file does not start as its name says. A file that holds no picture
// (a zero-byte bitmap) fails with "Bitmap image is not valid". What the reader noticed about a file
// that opened (a JPEG cut short) goes to notes, where given.
SamplePicture readPictureFile(const QString &path, ReadingNotes *notes = nullptr);

// How a picture file is read where the caller chooses: readPictureFile itself, or the window's
// reading of it on a worker thread, which may also throw ReadingCancelled.
using PictureReader = std::function<SamplePicture(const QString &path, ReadingNotes *notes)>;

// Reads with read, or with readPictureFile where read is empty.
SamplePicture readPictureWith(const PictureReader &read, const QString &path, ReadingNotes *notes = nullptr);

// Whether the file at path starts with the signature of a format (TIFF, PNG). A file that cannot
// be opened or read fails as readFileHead() does.
bool hasPictureSignature(const QString &path);

// What opening a picture file tells beside the picture: how many pages its file has (the first is
// opened) and what the reader noticed about it.
struct OpenedPicture {
    int pageCount = 1;
    ReadingNotes notes;
};

// Opens the picture at path into the workspace and returns its pages and notes. All or nothing:
// on success the picture is replaced, its name set, the static layer cleared and every marker
// removed (the grid follows the picture's size by itself); on failure nothing in the workspace
// changes.
OpenedPicture openPictureFile(Workspace &ws, const QString &path);

} // namespace spotra
