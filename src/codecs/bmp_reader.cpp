#include "codecs/bmp_reader.h"

#include "codecs/codec_messages.h"
#include "codecs/picture_limits.h"
#include "core/app_error.h"
#include "core/pixel_rows.h"
#include "core/raster_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace spotra {

// Our own reader rather than Qt's: Qt 6.4's BMP reader refuses 52- and 56-byte information headers,
// turns 5-bit channel 31 into 248 instead of 255, leaves short pixel data as uninitialised memory,
// needs the process-wide allocation limit raised for large pictures and decodes through a 32-bit
// raster. This one checks every length against the data before it reads or allocates, and writes
// the 24-bit raster directly.

namespace {

constexpr std::int64_t FileHeaderSize = 14;

constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiRle8 = 1;
constexpr std::uint32_t BiRle4 = 2;
constexpr std::uint32_t BiBitfields = 3;
constexpr std::uint32_t BiAlphaBitfields = 6;

std::uint16_t u16(const uchar *p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::uint32_t u32(const uchar *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

struct Rgb {
    uchar r = 0, g = 0, b = 0;
};

// Palette of an indexed file; indices past the file's colour table read as black.
using Palette = std::array<Rgb, 256>;

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask) : m_mask(mask)
    {
        if (mask == 0)
            return;
        while (!((mask >> m_shift) & 1u))
            ++m_shift;
        m_max = mask >> m_shift;
    }
    // A mask must be one run of bits; an empty mask gives a channel that is always 0.
    bool contiguous() const { return (std::uint64_t(m_max) & (std::uint64_t(m_max) + 1)) == 0; }
    uchar value(std::uint32_t pixel) const
    {
        if (m_max == 0)
            return 0;
        const std::uint64_t v = (pixel & m_mask) >> m_shift;
        return uchar((v * 255 + m_max / 2) / m_max);
    }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    std::uint32_t m_max = 0;
};

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // rows, positive
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = BiRgb;
    std::uint32_t colorsUsed = 0;
    std::int64_t infoSize = 0;
    std::uint32_t masks[3] = {};
    bool masksInHeader = false; // bit-field masks inside the information header (52 bytes and longer)
};

bool knownInfoSize(std::uint32_t size)
{
    return size == 12 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// Reads the information header at offset 14; the caller has checked that it is all there.
Header parseInfoHeader(const uchar *p, std::uint32_t infoSize)
{
    Header h;
    h.infoSize = infoSize;
    int planes = 0;
    if (infoSize == 12) {
        h.width = u16(p + 4);
        h.height = u16(p + 6);
        planes = u16(p + 8);
        h.bpp = u16(p + 10);
        if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 24)
            throw CodecMessages::bitmapNotValid(CodecMessages::tr("%1 bits per pixel").arg(h.bpp));
    } else {
        h.width = std::int32_t(u32(p + 4));
        h.height = std::int32_t(u32(p + 8));
        planes = u16(p + 12);
        h.bpp = u16(p + 14);
        h.compression = u32(p + 16);
        h.colorsUsed = u32(p + 32);
        h.masksInHeader = infoSize >= 52 && infoSize != 64;
        if (h.masksInHeader)
            for (int i = 0; i < 3; ++i)
                h.masks[i] = u32(p + 40 + 4 * i);
    }
    if (planes != 1)
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("%1 colour planes instead of 1").arg(planes));
    const bool bppOk = h.bpp == 1 || h.bpp == 4 || h.bpp == 8 || h.bpp == 16 || h.bpp == 24 || h.bpp == 32;
    bool compressionOk = false;
    switch (h.compression) {
    case BiRgb: compressionOk = true; break;
    case BiRle8: compressionOk = h.bpp == 8; break;
    case BiRle4: compressionOk = h.bpp == 4; break;
    case BiBitfields:
    case BiAlphaBitfields: compressionOk = h.bpp == 16 || h.bpp == 32; break;
    default: break;
    }
    if (!bppOk)
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("%1 bits per pixel").arg(h.bpp));
    if (!compressionOk)
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("compression %1 with %2 bits per pixel").arg(h.compression).arg(h.bpp));
    if (h.width <= 0 || h.height == 0)
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("a picture of %1 x %2 pixels").arg(h.width).arg(h.height));
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    return h;
}

bool bitfields(const Header &h) { return h.compression == BiBitfields || h.compression == BiAlphaBitfields; }

// The three channels of a 16- or 32-bit file: its masks, or the fixed 5-5-5 and 8-8-8 layouts.
std::array<Channel, 3> channelsOf(const Header &h)
{
    std::uint32_t m[3];
    if (bitfields(h))
        std::copy(std::begin(h.masks), std::end(h.masks), m);
    else if (h.bpp == 16)
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    else
        m[0] = 0xFF0000, m[1] = 0x00FF00, m[2] = 0x0000FF;
    std::array<Channel, 3> c{Channel(m[0]), Channel(m[1]), Channel(m[2])};
    for (int i = 0; i < 3; ++i) {
        const bool fits = h.bpp == 32 || m[i] <= 0xFFFFu;
        if (!c[size_t(i)].contiguous() || !fits)
            throw CodecMessages::bitmapNotValid(CodecMessages::tr("the colour mask 0x%1 is not one run of bits within the pixel")
                                               .arg(m[i], 8, 16, QLatin1Char('0')));
    }
    return c;
}

void decodeIndexedRow(const uchar *in, uchar *out, std::int64_t width, int bpp, const Palette &pal)
{
    const int perByte = 8 / bpp;
    const unsigned mask = (1u << bpp) - 1;
    for (std::int64_t x = 0; x < width; ++x, out += 3) {
        const int shift = 8 - bpp * int(x % perByte + 1);
        const Rgb &c = pal[(in[x / perByte] >> shift) & mask];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
    }
}

void decodeRow(const uchar *in, uchar *out, const Header &h, const Palette &pal, const std::array<Channel, 3> &ch)
{
    const std::int64_t w = h.width;
    switch (h.bpp) {
    case 1:
    case 4:
    case 8:
        decodeIndexedRow(in, out, w, h.bpp, pal);
        break;
    case 24: // blue, green, red
        swapRedBlue(in, out, int(w));
        break;
    case 16:
        for (std::int64_t x = 0; x < w; ++x, in += 2, out += 3) {
            const std::uint32_t v = u16(in);
            out[0] = ch[0].value(v);
            out[1] = ch[1].value(v);
            out[2] = ch[2].value(v);
        }
        break;
    case 32:
        if (!bitfields(h)) { // blue, green, red and an unused byte
            for (std::int64_t x = 0; x < w; ++x, in += 4, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            for (std::int64_t x = 0; x < w; ++x, in += 4, out += 3) {
                const std::uint32_t v = u32(in);
                out[0] = ch[0].value(v);
                out[1] = ch[1].value(v);
                out[2] = ch[2].value(v);
            }
        }
        break;
    }
}

// Run-length data (8 or 4 bits per pixel), read from pos to the end of the source a window of
// about windowBytes at a time. Pixels the data skip keep palette entry 0; runs that reach past
// the end of a row are cut there; data ending early leave the rest as it is.
void decodeRle(QImage &img, BitmapSource &source, std::int64_t pos, std::int64_t windowBytes, const Header &h,
               const Palette &pal, ReadingControl *control)
{
    const bool rle4 = h.compression == BiRle4;
    const std::int64_t w = h.width;
    const std::int64_t rows = h.height;
    uchar *const bits = img.bits();
    const qsizetype bpl = img.bytesPerLine();

    const Rgb background = pal[0];
    for (std::int64_t y = 0; y < rows; ++y) {
        if (y % 256 == 0)
            throwIfCancelled(control);
        uchar *o = bits + y * bpl;
        for (std::int64_t x = 0; x < w; ++x, o += 3) {
            o[0] = background.r;
            o[1] = background.g;
            o[2] = background.b;
        }
    }

    std::int64_t x = 0;
    std::int64_t y = 0; // row in file order, from the bottom unless the file is top-down
    auto rowStart = [&] { return bits + (h.topDown ? y : rows - 1 - y) * bpl; };
    uchar *row = rowStart();
    auto put = [&](uchar index) {
        const Rgb &c = pal[index];
        uchar *o = row + 3 * x;
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
    };

    // The longest command: two bytes, 255 literal pixels of a byte each, one byte of padding.
    constexpr std::int64_t LongestCommand = 2 + 255 + 1;
    const std::int64_t size = source.size();
    const uchar *p = nullptr;
    const uchar *end = nullptr;
    std::int64_t windowEnd = pos; // the source position of end
    auto fill = [&] {
        throwIfCancelled(control);
        tellProgress(control, windowEnd - pos, size - pos);
        const std::int64_t at = windowEnd - (end - p);
        const std::int64_t n = std::min(std::max(windowBytes, LongestCommand), size - at);
        p = source.bytes(at, n);
        end = p + n;
        windowEnd = at + n;
    };
    fill();

    // Each command is taken whole from the window: it is refilled before one that might reach
    // past it, so the tests of end - p below meet only the true end of the data.
    while (y < rows) {
        if (end - p < LongestCommand && windowEnd < size)
            fill();
        if (end - p < 2)
            return;
        const int n = p[0];
        const uchar c = p[1];
        p += 2;
        if (n > 0) { // a run of n pixels
            for (int i = 0; i < n; ++i, ++x)
                if (x < w) // cut at the row's end
                    put(rle4 ? ((i & 1) ? c & 0x0F : c >> 4) : c);
            continue;
        }
        switch (c) {
        case 0: // end of line
            x = 0;
            if (++y < rows)
                row = rowStart();
            break;
        case 1: // end of bitmap
            return;
        case 2: // move right and up
            if (end - p < 2)
                return;
            x += p[0];
            y += p[1];
            p += 2;
            if (y < rows)
                row = rowStart();
            break;
        default: { // c literal pixels, padded to a 16-bit boundary
            const std::int64_t bytes = rle4 ? (c + 1) / 2 : c;
            const std::int64_t present = std::min<std::int64_t>(bytes, end - p);
            const std::int64_t count = rle4 ? std::min<std::int64_t>(c, 2 * present) : present;
            for (std::int64_t i = 0; i < count; ++i, ++x) {
                if (x >= w)
                    continue;
                put(rle4 ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            }
            if (present < bytes)
                return;
            p += std::min<std::int64_t>(bytes + (bytes & 1), end - p);
        }
        }
    }
}

class MemorySource : public BitmapSource {
public:
    explicit MemorySource(QByteArrayView bytes) : m_bytes(bytes) {}
    std::int64_t size() const override { return m_bytes.size(); }
    const uchar *bytes(std::int64_t pos, std::int64_t) override
    {
        return reinterpret_cast<const uchar *>(m_bytes.data()) + pos;
    }

private:
    QByteArrayView m_bytes;
};

// Everything before the pixel data lies in the first bytes: file header, the longest
// information header, bit-field masks and a full colour table.
constexpr std::int64_t MaxHeadSize = FileHeaderSize + 124 + 16 + 256 * 4;
// Rows of uncompressed data are read about this many bytes at a time.
constexpr std::int64_t BandBytes = std::int64_t(1) << 20;

} // namespace

QImage decodeBmp(BitmapSource &source, ReadingNotes *notes)
{
    ReadingControl *const control = notes ? notes->control : nullptr;
    const std::int64_t size = source.size();
    if (size == 0)
        return {};
    if (size < FileHeaderSize)
        throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its file header"));
    std::array<uchar, MaxHeadSize> head{};
    const std::int64_t headSize = std::min(size, MaxHeadSize);
    std::memcpy(head.data(), source.bytes(0, headSize), size_t(headSize));
    // Every read of the header below is checked against size first, and lies within the head.
    const uchar *const data = head.data();
    if (data[0] != 'B' || data[1] != 'M')
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("the file does not start with BM"));
    const std::uint32_t dataOffset = u32(data + 10);
    if (size < FileHeaderSize + 4)
        throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its information header"));
    const std::uint32_t infoSize = u32(data + FileHeaderSize);
    if (!knownInfoSize(infoSize))
        throw CodecMessages::bitmapNotValid(CodecMessages::tr("an information header of %1 bytes").arg(infoSize));
    if (size < FileHeaderSize + infoSize)
        throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its information header"));
    Header h = parseInfoHeader(data + FileHeaderSize, infoSize);
    if (h.width * h.height > MaxPicturePixels)
        throw AppError::outOfMemory();

    // Bit-field masks after a 40-byte header, then the colour table.
    std::int64_t pos = FileHeaderSize + infoSize;
    if (bitfields(h) && !h.masksInHeader) {
        const int maskBytes = h.compression == BiAlphaBitfields ? 16 : 12;
        if (size - pos < maskBytes)
            throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its bit-field masks"));
        for (int i = 0; i < 3; ++i)
            h.masks[i] = u32(data + pos + 4 * i);
        pos += maskBytes;
    }
    std::array<Channel, 3> channels;
    if (h.bpp == 16 || h.bpp == 32)
        channels = channelsOf(h);

    Palette palette{};
    if (h.bpp <= 8) {
        const std::int64_t full = std::int64_t(1) << h.bpp;
        const std::int64_t count = (h.colorsUsed == 0 || h.colorsUsed > full) ? full : h.colorsUsed;
        const int entrySize = infoSize == 12 ? 3 : 4;
        if (size - pos < count * entrySize)
            throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its colour table"));
        for (std::int64_t i = 0; i < count; ++i) {
            const uchar *e = data + pos + i * entrySize;
            palette[size_t(i)] = Rgb{e[2], e[1], e[0]};
        }
        pos += count * entrySize;
    }
    // Pixel data start where the file header says, unless that points back into the tables.
    const std::int64_t pixelsAt = std::max<std::int64_t>(dataOffset, pos);

    const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
    const std::int64_t rowBytes = (h.width * h.bpp + 31) / 32 * 4;
    if (rle) {
        if (pixelsAt >= size)
            throw CodecMessages::streamRead(CodecMessages::tr("the file ends before its pixel data"));
    } else {
        // The last row may come without its padding.
        const std::int64_t needed = rowBytes * (h.height - 1) + (h.width * h.bpp + 7) / 8;
        if (pixelsAt > size || size - pixelsAt < needed)
            throw CodecMessages::streamRead(CodecMessages::tr("the file ends inside its pixel data"));
    }

    throwIfCancelled(control);
    QImage img = allocateRaster(int(h.width), int(h.height), QImage::Format_RGB888);
    if (img.isNull())
        throw AppError::outOfMemory();

    if (rle) {
        decodeRle(img, source, pixelsAt, BandBytes, h, palette, control);
    } else {
        uchar *const bits = img.bits();
        const qsizetype bpl = img.bytesPerLine();
        const std::int64_t bandRows = std::max<std::int64_t>(1, BandBytes / rowBytes);
        for (std::int64_t first = 0; first < h.height; first += bandRows) {
            throwIfCancelled(control);
            tellProgress(control, first, h.height);
            const std::int64_t count = std::min(bandRows, h.height - first);
            const std::int64_t at = pixelsAt + first * rowBytes;
            const uchar *band = source.bytes(at, std::min(count * rowBytes, size - at));
            for (std::int64_t i = first; i < first + count; ++i) {
                const std::int64_t y = h.topDown ? i : h.height - 1 - i;
                decodeRow(band + (i - first) * rowBytes, bits + y * bpl, h, palette, channels);
            }
        }
    }
    tellProgress(control, 1, 1);
    return img;
}

QImage decodeBmp(QByteArrayView bytes)
{
    MemorySource source(bytes);
    return decodeBmp(source);
}

} // namespace spotra
