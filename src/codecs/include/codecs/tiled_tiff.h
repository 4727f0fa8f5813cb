#pragma once

#include "codecs/tiled_picture.h"

#include <memory>

class QIODevice;

namespace spotra {

// The most pixels a side of a tiled picture may have, and the most tiles a level may have.
inline constexpr int MaxTiledPictureSide = 1000000;
inline constexpr std::int64_t MaxTilesPerLevel = std::int64_t(1) << 24;
// The largest tile side taken; sides are multiples of 16.
inline constexpr int MaxTileSide = 4096;

// A tiled TIFF or BigTIFF read tile by tile: the first page at full resolution, and as the smaller
// levels the SubIFDs of that page and the further pages marked as reduced images. JPEG, Deflate,
// LZW, PackBits or no compression; 8 or 16 bits per sample, grey or RGB (8-bit palette, white-is-zero,
// CMYK and YCbCr pages through libtiff's own rendering). Every size, tile count, offset and byte
// count is checked when the file is opened, before anything is allocated for the picture.
class TiledTiffPicture : public TiledPicture {
public:
    // Reads the file's descriptions from device (open for reading; kept, and read from by readTile).
    // Failures: "TIFF image is not valid" (with what is wrong), "TIFF with <what> is not supported",
    // "Stream read error".
    static std::unique_ptr<TiledTiffPicture> open(std::unique_ptr<QIODevice> device);
    ~TiledTiffPicture() override;

    QImage readTile(int level, int column, int row) const override;

    struct State;

private:
    explicit TiledTiffPicture(std::unique_ptr<State> state);
    std::unique_ptr<State> d;
};

} // namespace spotra
