#pragma once

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

namespace spotra {

// One resolution of a picture held as tiles: its size in pixels, how many full-resolution pixels
// one of its pixels stands for across (downsample), and the size of its tiles. The tiles of the
// last column and row stop at the level's edge.
struct PictureLevel {
    int width = 0;
    int height = 0;
    double downsample = 1.0;
    int tileWidth = 0;
    int tileHeight = 0;

    int columns() const { return tileWidth > 0 ? (width + tileWidth - 1) / tileWidth : 0; }
    int rows() const { return tileHeight > 0 ? (height + tileHeight - 1) / tileHeight : 0; }
    // Where tile (column, row) lies in the level, clipped to the level's edges; empty outside it.
    QRect tileRect(int column, int row) const
    {
        if (column < 0 || row < 0 || column >= columns() || row >= rows())
            return {};
        return QRect(column * tileWidth, row * tileHeight, tileWidth, tileHeight) & QRect(0, 0, width, height);
    }
};

// The samples a tiled picture's file holds: 8 or 16 bits per sample, grey (1 channel) or colour (3).
struct TileSampleFormat {
    int bitsPerSample = 8;
    int channels = 3;

    bool operator==(const TileSampleFormat &) const = default;
    // The format of the tiles' samples (as SamplePicture holds them): Format_RGB888 for 8 bits
    // (grey as three equal channels), Format_Grayscale16 or Format_RGBX64 for 16 bits.
    QImage::Format imageFormat() const
    {
        if (bitsPerSample <= 8)
            return QImage::Format_RGB888;
        return channels == 1 ? QImage::Format_Grayscale16 : QImage::Format_RGBX64;
    }
};

// A picture as tiles at one or more resolutions, the first the full one, each next one smaller.
// readTile may be called from several threads at once.
class TiledPicture {
public:
    virtual ~TiledPicture() = default;

    const std::vector<PictureLevel> &levels() const { return m_levels; }
    int levelCount() const { return int(m_levels.size()); }
    const PictureLevel &level(int index) const { return m_levels.at(size_t(index)); }
    TileSampleFormat sampleFormat() const { return m_format; }

    // The samples of tile (column, row) of level, the size of level().tileRect(column, row), in
    // sampleFormat().imageFormat(). Throws AppError where the file's data for it are damaged or
    // cannot be read, and std::out_of_range for a tile outside the level.
    virtual QImage readTile(int level, int column, int row) const = 0;

protected:
    std::vector<PictureLevel> m_levels;
    TileSampleFormat m_format;
};

// A picture already whole in memory as one level, cut into tiles of tileSide pixels on request.
// samples is in one of SamplePicture's formats.
class WholePicture : public TiledPicture {
public:
    explicit WholePicture(QImage samples, int tileSide = 512);
    QImage readTile(int level, int column, int row) const override;
    const QImage &samples() const { return m_samples; }

private:
    QImage m_samples;
};

} // namespace spotra
