// TiledTiffPicture on any bytes: opened, then tiles of every level read (the first few, the last one)
// and read again through a small tile cache. A tile must have the size of its place in the level and
// the format of the picture's samples; a refused file or tile ends in an AppError. Anything else is
// a fault.
#include "codecs/tile_cache.h"
#include "codecs/tiled_tiff.h"
#include "core/app_error.h"
#include "peak_memory.h"

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace spotra;

namespace {

// The tiles of a level read for one input: enough to pass through a level's first rows and its
// edge, few enough to keep an input short.
constexpr int TilesReadPerLevel = 8;

void checkTile(const TiledPicture &picture, int level, int column, int row, const QImage &tile)
{
    const QRect r = picture.level(level).tileRect(column, row);
    if (tile.isNull() || tile.size() != r.size() || tile.format() != picture.sampleFormat().imageFormat())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_memory::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto device = std::make_unique<QBuffer>();
    device->setData(reinterpret_cast<const char *>(data), qsizetype(size));
    device->open(QIODevice::ReadOnly);
    const fuzz_memory::PeakMemory memory;
    // What an input may take: 64 MiB with the directories, and a few times the largest tile as the
    // program keeps it (8 bytes a pixel at most), read in the file's form and rendered.
    std::int64_t allowed = fuzz_memory::allowedBytes(0, 0, 0);
    try {
        const std::unique_ptr<TiledTiffPicture> picture = TiledTiffPicture::open(std::move(device));
        if (picture->levelCount() < 1)
            std::abort();
        std::uint64_t largestTile = 0;
        for (const PictureLevel &l : picture->levels()) {
            if (l.width < 1 || l.height < 1 || l.width > MaxTiledPictureSide || l.height > MaxTiledPictureSide ||
                l.tileWidth < 16 || l.tileHeight < 16 || l.tileWidth > MaxTileSide || l.tileHeight > MaxTileSide)
                std::abort();
            largestTile = std::max<std::uint64_t>(largestTile, std::uint64_t(l.tileWidth) * std::uint64_t(l.tileHeight));
        }
        allowed = fuzz_memory::allowedBytes(largestTile, 3, 8);
        TileCache cache(*picture, 2 * std::int64_t(largestTile) * 8);
        for (int level = 0; level < picture->levelCount(); ++level) {
            const PictureLevel &l = picture->level(level);
            const std::int64_t tiles = std::int64_t(l.columns()) * l.rows();
            for (std::int64_t i = 0; i < std::min<std::int64_t>(tiles, TilesReadPerLevel + 1); ++i) {
                const std::int64_t at = i < TilesReadPerLevel ? i : tiles - 1;
                const int column = int(at % l.columns()), row = int(at / l.columns());
                try {
                    checkTile(*picture, level, column, row, picture->readTile(level, column, row));
                    checkTile(*picture, level, column, row, cache.tile(level, column, row));
                } catch (const AppError &) {
                    // A damaged tile: the others may still be read.
                }
            }
        }
    } catch (const AppError &) {
        // A refused file: the expected end for most inputs.
    }
    memory.check(allowed);
    return 0;
}
