#include "codecs/bmp_writer.h"

#include "core/app_error.h"
#include "core/pixel_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int FileHeaderSize = 14;
constexpr int InfoHeaderSize = 40;
constexpr int HeaderSize = FileHeaderSize + InfoHeaderSize;

void put16(uchar *p, std::uint16_t v)
{
    p[0] = uchar(v);
    p[1] = uchar(v >> 8);
}

void put32(uchar *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uchar(v >> (8 * i));
}

void writeHeaders(uchar *p, int width, int height, std::uint32_t dataSize)
{
    std::memset(p, 0, HeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, HeaderSize + dataSize);
    put32(p + 10, HeaderSize);
    put32(p + 14, InfoHeaderSize);
    put32(p + 18, std::uint32_t(width));
    put32(p + 22, std::uint32_t(height)); // positive: bottom-up rows
    put16(p + 26, 1);                     // planes
    put16(p + 28, 24);                    // bits per pixel
    // compression 0, resolutions 0, colours 0 and important colours 0 stay from the memset
    put32(p + 34, dataSize);
}

std::uint32_t load32(const uchar *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uchar *p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// One picture row as blue, green, red bytes; the padding after it is already zero. Four pixels
// go at a time as three words: a byte loop costs a save more than the disk does.
void writeRow(const QImage &image, int y, uchar *out)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the word shuffles below take the lowest byte first");
    const int w = image.width();
    switch (image.format()) {
    case QImage::Format_RGB888:
        swapRedBlue(image.constScanLine(y), out, w);
        break;
    case QImage::Format_BGR888: // already in the file's order
        std::memcpy(out, image.constScanLine(y), size_t(w) * 3);
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: {
        // A pixel is the word 0xAARRGGBB: blue, green, red, alpha in memory; alpha is left out.
        const uchar *s = image.constScanLine(y);
        int x = 0;
        for (; x + 4 <= w; x += 4, s += 16, out += 12) {
            const std::uint32_t p0 = load32(s), p1 = load32(s + 4), p2 = load32(s + 8), p3 = load32(s + 12);
            store32(out, (p0 & 0xFFFFFFu) | (p1 << 24));
            store32(out + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
            store32(out + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
        }
        for (; x < w; ++x, s += 4, out += 3) {
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
        }
        break;
    }
    default: {
        // Rare formats: convert one row at a time, so memory stays at one row.
        const QImage row = image.copy(0, y, w, 1).convertToFormat(QImage::Format_RGB888);
        if (row.isNull())
            throw AppError::outOfMemory();
        writeRow(row, 0, out);
        break;
    }
    }
}

} // namespace

qsizetype bmp24RowBytes(int width)
{
    return (qsizetype(width) * 3 + 3) / 4 * 4;
}

QByteArray bmp24Header(int width, int height)
{
    const std::int64_t dataSize = std::int64_t(bmp24RowBytes(width)) * height;
    // The file size field has 32 bits; a larger picture cannot be a BMP file.
    if (HeaderSize + dataSize > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throw AppError::outOfMemory();
    QByteArray header(HeaderSize, Qt::Uninitialized);
    writeHeaders(reinterpret_cast<uchar *>(header.data()), width, height, std::uint32_t(dataSize));
    return header;
}

QByteArray encodeBmp24(const QImage &image)
{
    const int width = image.isNull() ? 0 : image.width();
    const int height = image.isNull() ? 0 : image.height();
    const QByteArray header = bmp24Header(width, height);
    const qsizetype rowLength = bmp24RowBytes(width);
    QByteArray bytes;
    try {
        bytes = QByteArray(HeaderSize + rowLength * height, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    uchar *p = reinterpret_cast<uchar *>(bytes.data());
    std::memcpy(p, header.constData(), HeaderSize);
    uchar *row = p + HeaderSize;
    for (int y = height - 1; y >= 0; --y, row += rowLength)
        bmp24Row(image, y, row);
    return bytes;
}

void bmp24Row(const QImage &image, int y, uchar *out)
{
    const qsizetype pixelBytes = qsizetype(image.width()) * 3;
    std::memset(out + pixelBytes, 0, size_t(bmp24RowBytes(image.width()) - pixelBytes));
    writeRow(image, y, out);
}

void writeBmp24(int width, int height, QImage::Format bandFormat,
                const std::function<void(const QRect &, QImage &)> &composeBand, ByteSink &sink)
{
    const QByteArray header = bmp24Header(width, height);
    if (!sink.write(header.constData(), header.size()))
        throw AppError::streamWrite();
    if (width <= 0 || height <= 0)
        return;
    const qsizetype rowLength = bmp24RowBytes(width);
    // About 1 MiB of rows a band: small enough to stay in the cache between composing and writing.
    const int bandRows = int(std::clamp<qsizetype>((qsizetype(1) << 20) / rowLength, 1, height));
    QImage band(width, bandRows, bandFormat);
    QByteArray out;
    try {
        out = QByteArray(rowLength * bandRows, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    if (band.isNull())
        throw AppError::outOfMemory();
    // The file holds the rows bottom-up: the bands go from the bottom of the picture.
    for (int bottom = height; bottom > 0; bottom -= bandRows) {
        const int count = std::min(bandRows, bottom);
        const int top = bottom - count;
        composeBand(QRect(0, top, width, count), band);
        uchar *row = reinterpret_cast<uchar *>(out.data());
        for (int i = count - 1; i >= 0; --i, row += rowLength)
            bmp24Row(band, i, row);
        if (!sink.write(out.constData(), rowLength * count))
            throw AppError::streamWrite();
    }
}
