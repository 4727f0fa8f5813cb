/*
 * Offers a picture already in memory as a tiled one with a single level, cutting tiles out on
 * request.
 */
#include "codecs/tiled_picture.h"

#include <stdexcept>

namespace spotra {

WholePicture::WholePicture(QImage samples, int tileSide) : m_samples(std::move(samples))
{
    tileSide = std::max(1, tileSide);
    const bool wide = m_samples.format() == QImage::Format_Grayscale16 || m_samples.format() == QImage::Format_RGBX64;
    // Formats other than the two 16-bit ones are described as 8-bit with three channels.
    // readTile() converts nothing, so the raster handed in must suit that.
    m_format = {wide ? 16 : 8, m_samples.format() == QImage::Format_Grayscale16 ? 1 : 3};
    m_levels.push_back({m_samples.width(), m_samples.height(), 1.0, tileSide, tileSide});
}

QImage WholePicture::readTile(int level, int column, int row) const
{
    if (level != 0)
        throw std::out_of_range("no such level");
    const QRect r = m_levels.front().tileRect(column, row);
    if (r.isEmpty())
        throw std::out_of_range("no such tile");
    return m_samples.copy(r);
}

} // namespace spotra
