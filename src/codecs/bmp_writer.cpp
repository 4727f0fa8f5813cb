#include "codecs/bmp_writer.h"

#include "codecs/codec_messages.h"
#include "core/app_error.h"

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

// Rows at least this long go to the file straight from where they were composed, bottom row
// first, as one list of pieces; shorter ones are put in file order first, so that a band of
// narrow rows is not thousands of pieces.
constexpr qsizetype MinRowForPieces = 4096;

qsizetype rowBytes(int width)
{
    return (qsizetype(width) * 3 + 3) / 4 * 4;
}

} // namespace

BmpEncoder::BmpEncoder(int width, int height)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_bottom(m_height), m_rowLength(rowBytes(m_width))
{
    const std::int64_t dataSize = std::int64_t(m_rowLength) * m_height;
    // The file size field has 32 bits; a larger picture cannot be a BMP file.
    if (HeaderSize + dataSize > std::int64_t(std::numeric_limits<std::uint32_t>::max()))
        throw AppError::outOfMemory();
    m_header = QByteArray(HeaderSize, Qt::Uninitialized);
    writeHeaders(reinterpret_cast<uchar *>(m_header.data()), m_width, m_height, std::uint32_t(dataSize));
    if (m_width == 0 || m_height == 0)
        return;
    // About 1 MiB of rows a band: small enough to stay in the cache between composing and writing.
    m_bandRows = int(std::clamp<qsizetype>((qsizetype(1) << 20) / m_rowLength, 1, m_height));
    try {
        m_rows = QByteArray(m_rowLength * m_bandRows, '\0');
        m_pieces.resize(m_rowLength >= MinRowForPieces ? size_t(m_bandRows) : 0);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    // The band's rows are laid out as the file's rows: padded to 4 bytes, as QImage pads them.
    m_band = QImage(reinterpret_cast<uchar *>(m_rows.data()), m_width, m_bandRows, m_rowLength, QImage::Format_BGR888);
    if (m_band.isNull())
        throw AppError::outOfMemory();
}

QRect BmpEncoder::nextBand() const
{
    if (m_bottom <= 0 || m_width == 0)
        return {};
    const int count = std::min(m_bandRows, m_bottom);
    return QRect(0, m_bottom - count, m_width, count);
}

void BmpEncoder::writeHeader(ByteSink &sink)
{
    if (m_header.isEmpty())
        return;
    if (!sink.write(m_header.constData(), m_header.size()))
        throw CodecMessages::streamWrite();
    m_header.clear();
}

void BmpEncoder::writeBand(ByteSink &sink)
{
    writeHeader(sink);
    const int count = nextBand().height();
    uchar *const first = reinterpret_cast<uchar *>(m_rows.data());
    auto row = [&](int i) { return first + qsizetype(i) * m_rowLength; };
    const qsizetype pixelBytes = qsizetype(m_width) * 3;
    if (pixelBytes < m_rowLength)
        for (int i = 0; i < count; ++i)
            std::memset(row(i) + pixelBytes, 0, size_t(m_rowLength - pixelBytes));
    bool written;
    if (!m_pieces.empty()) {
        for (int i = 0; i < count; ++i)
            m_pieces[size_t(i)] = {reinterpret_cast<const char *>(row(count - 1 - i)), m_rowLength};
        written = sink.writePieces(m_pieces.data(), count);
    } else {
        for (int i = 0; i < count / 2; ++i)
            std::swap_ranges(row(i), row(i) + m_rowLength, row(count - 1 - i));
        written = sink.write(m_rows.constData(), m_rowLength * count);
    }
    if (!written)
        throw CodecMessages::streamWrite();
    m_bottom -= count;
}

void BmpEncoder::finish(ByteSink &sink)
{
    writeHeader(sink);
}

} // namespace spotra
