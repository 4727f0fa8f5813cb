#include "codecs/bmp_writer.h"

#include "core/app_error.h"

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

// One picture row as blue, green, red bytes; the padding after it is already zero.
void writeRow(const QImage &image, int y, uchar *out)
{
    const int w = image.width();
    switch (image.format()) {
    case QImage::Format_RGB888: {
        const uchar *s = image.constScanLine(y);
        for (int x = 0; x < w; ++x, s += 3, out += 3) {
            out[0] = s[2];
            out[1] = s[1];
            out[2] = s[0];
        }
        break;
    }
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: {
        const QRgb *s = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x, out += 3) {
            out[0] = uchar(qBlue(s[x]));
            out[1] = uchar(qGreen(s[x]));
            out[2] = uchar(qRed(s[x]));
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

QByteArray encodeBmp24(const QImage &image)
{
    const std::int64_t width = image.isNull() ? 0 : image.width();
    const std::int64_t height = image.isNull() ? 0 : image.height();
    const std::int64_t rowLength = (width * 3 + 3) / 4 * 4;
    const std::int64_t dataSize = rowLength * height;
    // The file size field has 32 bits; a larger picture cannot be a BMP file.
    if (HeaderSize + dataSize > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throw AppError::outOfMemory();
    QByteArray bytes;
    try {
        bytes = QByteArray(qsizetype(HeaderSize + dataSize), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    uchar *p = reinterpret_cast<uchar *>(bytes.data());
    writeHeaders(p, int(width), int(height), std::uint32_t(dataSize));
    uchar *row = p + HeaderSize;
    for (std::int64_t y = height - 1; y >= 0; --y, row += rowLength) {
        std::memset(row + width * 3, 0, size_t(rowLength - width * 3));
        writeRow(image, int(y), row);
    }
    return bytes;
}
