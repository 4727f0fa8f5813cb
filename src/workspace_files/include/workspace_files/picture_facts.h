#pragma once

#include "model/picture_scale.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace spotra {

// What a picture file's header says beside its samples: the picture's size and the size of its
// pixels, read without decoding a pixel.
struct PictureFacts {
    std::optional<QSize> size;          // none where the header could not tell
    std::optional<PictureScale> scale;  // none where the file states no scale
};

// The resolution a TIFF file states: its ImageDescription, XResolution and YResolution (pixels per
// ResolutionUnit; 0 when absent) and ResolutionUnit (1 none, 2 inch, 3 centimetre; 2 when absent).
struct TiffResolution {
    QByteArray description;
    double xResolution = 0;
    double yResolution = 0;
    int resolutionUnit = 2;
};

// The scale a TIFF file's tags state, first found of:
// - OME-XML in the description: the first Pixels element's PhysicalSizeX and PhysicalSizeY in
//   their PhysicalSizeXUnit and PhysicalSizeYUnit (µm where none is given);
// - an ImageJ description (its first line "ImageJ=..."): unit=micron (or another length) with the
//   resolution tags in pixels per that unit; inches only above 1000 pixels per inch;
// - the resolution tags in centimetres, unless they are a print density (72 to 600 per inch), or
//   in inches above 1000 per inch.
// Nothing else is a scale: a resolution of unit "none" without such a description, print
// densities, a missing or zero resolution.
std::optional<PictureScale> scaleOfTiff(const TiffResolution &resolution);

// The scale a PNG file's pHYs chunk states: pixels per metre (unit 1) above 40 000 per metre.
std::optional<PictureScale> scaleOfPng(std::uint32_t xPerUnit, std::uint32_t yPerUnit, int unit);

// Reads the size and the scale from the header of the picture file at path: TIFF (its first page)
// and PNG by their signature, others by their name as the reading of the picture does (a bitmap
// for ".bmp", JPEG otherwise, neither with a scale). A file that cannot be opened fails as
// openRegularFile() does; a header that cannot be read gives no size and no scale.
PictureFacts readPictureFacts(const QString &path);

// The picture's size: from its header where it tells, else by reading the picture. Fails as
// readPictureFile() does.
QSize pictureSizeOf(const QString &path, const PictureFacts &facts);

} // namespace spotra
