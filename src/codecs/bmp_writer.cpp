#include "codecs/bmp_writer.h"

#include "core/app_error.h"
#include "core/pixel_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace spotra {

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
    case QImage::Format_RGB888:
        swapRedBlue(image.constScanLine(y), out, w);
        break;
    case QImage::Format_BGR888: // already in the file's order
        std::memcpy(out, image.constScanLine(y), size_t(w) * 3);
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        xrgbToBgr(image.constScanLine(y), out, w);
        break;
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

// Rows at least this long go to the file straight from where they were composed, bottom row
// first, as one list of pieces; shorter ones are put in file order first, so that a band of
// narrow rows is not thousands of pieces.
constexpr qsizetype MinRowForPieces = 4096;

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

void writeBmp24(int width, int height, const std::function<void(const QRect &, QImage &)> &composeBand, ByteSink &sink)
{
    const QByteArray header = bmp24Header(width, height);
    if (!sink.write(header.constData(), header.size()))
        throw AppError::streamWrite();
    if (width <= 0 || height <= 0)
        return;
    const qsizetype rowLength = bmp24RowBytes(width);
    const qsizetype pixelBytes = qsizetype(width) * 3;
    // About 1 MiB of rows a band: small enough to stay in the cache between composing and writing.
    const int bandRows = int(std::clamp<qsizetype>((qsizetype(1) << 20) / rowLength, 1, height));
    QByteArray rows;
    std::vector<ByteSink::Piece> pieces;
    const bool asPieces = rowLength >= MinRowForPieces;
    try {
        rows = QByteArray(rowLength * bandRows, '\0');
        pieces.resize(asPieces ? size_t(bandRows) : 0);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    uchar *const first = reinterpret_cast<uchar *>(rows.data());
    auto row = [&](int i) { return first + qsizetype(i) * rowLength; };
    // The band's rows are laid out as the file's rows: padded to 4 bytes, as QImage pads them.
    QImage band(first, width, bandRows, rowLength, QImage::Format_BGR888);
    if (band.isNull())
        throw AppError::outOfMemory();

    // The file holds the rows bottom-up: the bands go from the bottom of the picture.
    for (int bottom = height; bottom > 0; bottom -= bandRows) {
        const int count = std::min(bandRows, bottom);
        composeBand(QRect(0, bottom - count, width, count), band);
        if (pixelBytes < rowLength)
            for (int i = 0; i < count; ++i)
                std::memset(row(i) + pixelBytes, 0, size_t(rowLength - pixelBytes));
        bool written;
        if (asPieces) {
            for (int i = 0; i < count; ++i)
                pieces[size_t(i)] = {reinterpret_cast<const char *>(row(count - 1 - i)), rowLength};
            written = sink.writePieces(pieces.data(), count);
        } else {
            for (int i = 0; i < count / 2; ++i)
                std::swap_ranges(row(i), row(i) + rowLength, row(count - 1 - i));
            written = sink.write(rows.constData(), rowLength * count);
        }
        if (!written)
            throw AppError::streamWrite();
    }
}

} // namespace spotra
