#include "codecs/tiff_codec.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <libdeflate.h>

namespace spotra {

// The file is written as it is composed: the 8-byte header, each band as one Deflate strip, and
// at the end the directory, whose place the header's last four bytes are then set to. The strips
// are compressed whole by libdeflate (as libtiff itself does, several times faster than zlib's
// streaming); libtiff is not used for writing, as it would have to seek in the file.

struct TiffEncoder::State {
    libdeflate_compressor *compressor = nullptr;
    std::uint64_t written = 0;
    std::vector<std::uint32_t> stripOffsets, stripSizes;
    std::vector<unsigned char> rows; // one band's rows without the raster's row padding
    std::vector<unsigned char> out;  // one compressed strip
};

namespace {

// Classic TIFF holds offsets of 32 bits; its largest file is 4 GiB.
constexpr std::uint64_t MaxClassicFile = std::numeric_limits<std::uint32_t>::max();

void put16(QByteArray &b, std::uint16_t v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// About 1 MiB of pixels a strip.
int rowsPerBand(int width)
{
    const qsizetype rowBytes = std::max<qsizetype>(qsizetype(width) * 3, 1);
    return int(std::clamp<qsizetype>((qsizetype(1) << 20) / rowBytes, 1, 256));
}

enum : std::uint16_t { Short = 3, Long = 4, Rational = 5 };

} // namespace

TiffEncoder::TiffEncoder(int width, int height) : d(new State), m_width(width), m_height(height)
{
    // Even a picture of no detail at all cannot be more than a little larger than its pixels.
    if (width <= 0 || height <= 0 || std::uint64_t(width) * std::uint64_t(height) * 3 > MaxClassicFile / 2)
        throw AppError::outOfMemory();
    m_band = QImage(width, std::min(rowsPerBand(width), height), QImage::Format_RGB888);
    if (m_band.isNull())
        throw AppError::outOfMemory();
    // zlib's default level, as libtiff's.
    d->compressor = libdeflate_alloc_compressor(6);
    if (!d->compressor)
        throw AppError::outOfMemory();
    const size_t bandBytes = size_t(width) * 3 * size_t(m_band.height());
    try {
        if (m_band.bytesPerLine() != qsizetype(width) * 3)
            d->rows.resize(bandBytes);
        d->out.resize(libdeflate_zlib_compress_bound(d->compressor, bandBytes));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
}

TiffEncoder::~TiffEncoder()
{
    if (d->compressor)
        libdeflate_free_compressor(d->compressor);
}

QRect TiffEncoder::nextBand() const
{
    if (m_top >= m_height)
        return {};
    return QRect(0, m_top, m_width, std::min(m_band.height(), m_height - m_top));
}

void TiffEncoder::writeBand(ByteSink &sink)
{
    if (d->written == 0) {
        static const char header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0}; // the directory's place comes last
        if (!sink.write(header, 8))
            throw CodecMessages::streamWrite();
        d->written = 8;
    }
    const int rows = nextBand().height();
    const size_t rowBytes = size_t(m_width) * 3;
    const unsigned char *pixels = m_band.constBits();
    if (!d->rows.empty()) {
        for (int r = 0; r < rows; ++r)
            std::memcpy(d->rows.data() + size_t(r) * rowBytes, m_band.constScanLine(r), rowBytes);
        pixels = d->rows.data();
    }
    // The bound is the compressor's own for a band: it cannot run out of room.
    const std::uint64_t size =
        libdeflate_zlib_compress(d->compressor, pixels, rowBytes * size_t(rows), d->out.data(), d->out.size());
    if (size == 0)
        throw AppError::outOfMemory();
    if (d->written + size > MaxClassicFile)
        throw AppError::outOfMemory();
    if (!sink.write(reinterpret_cast<const char *>(d->out.data()), qsizetype(size)))
        throw CodecMessages::streamWrite();
    d->stripOffsets.push_back(std::uint32_t(d->written));
    d->stripSizes.push_back(std::uint32_t(size));
    d->written += size;
    if (d->written % 2) { // the directory starts on a word boundary
        if (!sink.write("", 1))
            throw CodecMessages::streamWrite();
        ++d->written;
    }
    m_top += rows;
}

void TiffEncoder::finish(ByteSink &sink)
{
    const auto strips = std::uint32_t(d->stripOffsets.size());
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value; // the value itself when it fits, else where it lies
    };
    constexpr int EntryCount = 13;
    const auto directory = std::uint32_t(d->written);
    // After the directory: the bits per sample, the two resolutions, then the strip tables.
    const std::uint32_t bitsAt = directory + 2 + 12 * EntryCount + 4;
    const std::uint32_t xResolutionAt = bitsAt + 6, yResolutionAt = xResolutionAt + 8;
    const std::uint32_t offsetsAt = yResolutionAt + 8, sizesAt = offsetsAt + 4 * strips;
    const Entry entries[EntryCount] = {
        {256, Long, 1, std::uint32_t(m_width)},
        {257, Long, 1, std::uint32_t(m_height)},
        {258, Short, 3, bitsAt},
        {259, Short, 1, 8}, // Deflate
        {262, Short, 1, 2}, // RGB
        {273, Long, strips, strips == 1 ? d->stripOffsets[0] : offsetsAt},
        {277, Short, 1, 3},
        {278, Long, 1, std::uint32_t(m_band.height())},
        {279, Long, strips, strips == 1 ? d->stripSizes[0] : sizesAt},
        {282, Rational, 1, xResolutionAt},
        {283, Rational, 1, yResolutionAt},
        {284, Short, 1, 1}, // chunky
        {296, Short, 1, 1}, // no unit
    };
    QByteArray tail;
    put16(tail, EntryCount);
    for (const Entry &e : entries) {
        put16(tail, e.tag);
        put16(tail, e.type);
        put32(tail, e.count);
        if (e.type == Short && e.count == 1) {
            put16(tail, std::uint16_t(e.value));
            put16(tail, 0);
        } else {
            put32(tail, e.value);
        }
    }
    put32(tail, 0); // no next page
    for (int i = 0; i < 3; ++i)
        put16(tail, 8);
    for (int i = 0; i < 2; ++i) {
        put32(tail, 1);
        put32(tail, 1);
    }
    if (strips > 1) {
        for (std::uint32_t o : d->stripOffsets)
            put32(tail, o);
        for (std::uint32_t s : d->stripSizes)
            put32(tail, s);
    }
    QByteArray place;
    put32(place, directory);
    if (!sink.write(tail.constData(), tail.size()) || !sink.writeAt(4, place.constData(), 4))
        throw CodecMessages::streamWrite();
}

} // namespace spotra
