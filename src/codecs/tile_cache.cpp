/*
 * Keeps decoded tiles in memory up to a byte budget and drops the least recently used ones first.
 * A list holds the tiles from latest to oldest use, and an index maps a key to its place in that
 * list; both change together with the byte total under one mutex. tile() looks a tile up, decodes
 * it if it is absent, and stores it through keep().
 */
#include "codecs/tile_cache.h"

#include <algorithm>

namespace spotra {

TileCache::TileCache(const TiledPicture &picture, std::int64_t byteBudget)
    : m_picture(picture), m_budget(std::max<std::int64_t>(0, byteBudget))
{
}

QImage TileCache::cached(int level, int column, int row)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find({level, column, row});
    if (found == m_index.end())
        return {};
    // Splicing moves the list node without copying it, so the iterator held in the index stays
    // valid.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return found->second->tile;
}

QImage TileCache::tile(int level, int column, int row)
{
    QImage found = cached(level, column, row);
    if (!found.isNull())
        return found;
    // Decoded without the lock, so other threads can use the cache meanwhile. Two threads may
    // decode the same tile; keep() then retains the first. If decoding throws, the cache is
    // unchanged.
    QImage decoded = m_picture.readTile(level, column, row);
    const std::lock_guard lock(m_mutex);
    keep({level, column, row}, decoded);
    return decoded;
}

// The caller must hold m_mutex, which is not locked again here; the same goes for trimTo().
void TileCache::keep(const TileKey &key, const QImage &tile)
{
    const std::int64_t bytes = std::int64_t(tile.sizeInBytes());
    if (bytes > m_budget)
        return;
    const auto found = m_index.find(key);
    if (found != m_index.end()) { // another thread decoded it meanwhile
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return;
    }
    // Room is made before the tile goes in: with a budget of 100 and a tile of 30 bytes, the older
    // tiles are trimmed to 70.
    trimTo(m_budget - bytes);
    m_entries.push_front({key, tile, bytes});
    m_index.emplace(key, m_entries.begin());
    m_bytes += bytes;
}

void TileCache::trimTo(std::int64_t bytes)
{
    while (m_bytes > bytes && !m_entries.empty()) {
        // This refers into the entry itself, so its size and key must be used before pop_back()
        // destroys it.
        const Entry &last = m_entries.back();
        m_bytes -= last.bytes;
        m_index.erase(last.key);
        m_entries.pop_back();
    }
}

void TileCache::setByteBudget(std::int64_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_budget = std::max<std::int64_t>(0, bytes);
    trimTo(m_budget);
}

std::int64_t TileCache::byteBudget() const
{
    const std::lock_guard lock(m_mutex);
    return m_budget;
}

std::int64_t TileCache::bytesInUse() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

int TileCache::tileCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

void TileCache::clear()
{
    const std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

} // namespace spotra
