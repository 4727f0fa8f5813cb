#pragma once

#include "codecs/tiled_picture.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>

namespace spotra {

// Where a tile lies: its level, column and row.
struct TileKey {
    int level = 0;
    int column = 0;
    int row = 0;
    bool operator==(const TileKey &) const = default;
};

// The tiles of one picture decoded lately, within a budget of bytes: when a new tile would go past
// it, the tiles used longest ago leave first. A tile larger than the whole budget is handed out
// but not kept. Every member may be called from any thread; decodes run outside the lock, so two
// threads asking for the same missing tile may both decode it.
class TileCache {
public:
    static constexpr std::int64_t DefaultBudget = std::int64_t(256) << 20;

    explicit TileCache(const TiledPicture &picture, std::int64_t byteBudget = DefaultBudget);

    // The tile, from the cache or read from the picture (and kept). Throws what readTile throws.
    QImage tile(int level, int column, int row);
    // The tile if it is in the cache (it then counts as used now), a null image otherwise.
    QImage cached(int level, int column, int row);

    // Changes the budget, letting tiles go until the cache is within it.
    void setByteBudget(std::int64_t bytes);
    std::int64_t byteBudget() const;
    std::int64_t bytesInUse() const;
    int tileCount() const;
    void clear();

private:
    struct KeyHash {
        size_t operator()(const TileKey &k) const noexcept
        {
            return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.level)) << 48) ^
                                              (std::uint64_t(std::uint32_t(k.column)) << 24) ^ std::uint32_t(k.row));
        }
    };
    struct Entry {
        TileKey key;
        QImage tile;
        std::int64_t bytes = 0;
    };
    void keep(const TileKey &key, const QImage &tile); // under the lock
    void trimTo(std::int64_t bytes);                   // under the lock

    const TiledPicture &m_picture;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<TileKey, std::list<Entry>::iterator, KeyHash> m_index;
    std::int64_t m_budget;
    std::int64_t m_bytes = 0;
};

} // namespace spotra
