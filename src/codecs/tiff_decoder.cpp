#include "codecs/tiff_codec.h"
#include "codecs/codec_messages.h"
#include "codecs/picture_limits.h"
#include "core/app_error.h"
#include "core/raster_memory.h"
#include "tiff_library_words.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

namespace spotra {

namespace {

// A strip larger than this is read a row at a time (libtiff then reads its data in pieces), so
// a file of one huge strip needs no buffer of its size.
constexpr tmsize_t MaxStripBuffer = tmsize_t(16) << 20;
// The most libtiff may allocate at once: a tile or strip buffer, a directory's arrays.
constexpr tmsize_t MaxLibraryAllocation = tmsize_t(512) << 20;
// What the buffers of a row of tiles may take beyond the picture's own samples: a tile wider or
// taller than the picture is decoded only as far as the picture reaches into it, so the small
// levels of a pyramid, whose tiles are larger than they are, cost little.
constexpr uint64_t TileBufferAllowance = uint64_t(64) << 20;

// What libtiff reads from: the device, and whether a read of it failed. The procedures are
// called from inside libtiff and never throw.
struct DeviceHandle {
    QIODevice *device;
    bool readFailed = false;
    bool libraryFailed = false;
    bool endedEarly = false; // a read asked for bytes past the end of the file
    char reason[160] = {}; // libtiff's description of its first error
    // The reading's progress and cancel: a read of the device once it is cancelled fails (libtiff
    // reads some codecs' data, old-style JPEG's among them, piece by piece while it decodes a
    // strip), and the decode looks at it between strips, tiles and rows.
    ReadingControl *control = nullptr;
    bool cancelled = false;
    // The share of the reading the rows read now stand for, in millionths (wide samples are read
    // twice, each half of it).
    std::int64_t progressBase = 0;
    std::int64_t progressSpan = ProgressScale;
    static constexpr std::int64_t ProgressScale = 1000000;
    // While a strip is decoded in one call: where its data lie in the file, by which the reads
    // tell how far its decoding got.
    qint64 partFrom = 0, partTo = 0;
};

// Tells the progress (done steps of total in the part of the reading under way); false once the
// reading is cancelled.
bool carryOn(DeviceHandle &h, std::int64_t done, std::int64_t total)
{
    if (readingCancelled(h.control)) {
        h.cancelled = true;
        return false;
    }
    if (h.control && total > 0)
        h.control->setProgress(h.progressBase + h.progressSpan * std::min(done, total) / total, DeviceHandle::ProgressScale);
    return true;
}

tmsize_t readDevice(thandle_t h, void *buffer, tmsize_t size)
{
    auto *d = static_cast<DeviceHandle *>(h);
    // A failed or cancelled read gives what it got, no bytes at all at worst, which libtiff takes
    // as data ending early (its old-style JPEG reader asserts that a read never fails outright).
    if (readingCancelled(d->control)) {
        d->cancelled = true;
        return 0;
    }
    tmsize_t done = 0;
    while (done < size) {
        const qint64 got = d->device->read(static_cast<char *>(buffer) + done, size - done);
        if (got < 0) {
            d->readFailed = true;
            return done;
        }
        if (got == 0) {
            d->endedEarly = true;
            break;
        }
        done += tmsize_t(got);
    }
    if (d->partTo > d->partFrom)
        carryOn(*d, std::max<qint64>(0, d->device->pos() - d->partFrom), d->partTo - d->partFrom);
    return done;
}

tmsize_t refuseWrite(thandle_t, void *, tmsize_t) { return -1; }

toff_t seekDevice(thandle_t h, toff_t offset, int whence)
{
    auto *d = static_cast<DeviceHandle *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = d->device->pos();
    else if (whence == SEEK_END)
        base = d->device->size();
    const qint64 to = base + qint64(offset); // offset is unsigned; a "negative" one wraps as intended
    if (to < 0 || !d->device->seek(to))
        return toff_t(-1);
    return toff_t(to);
}

int closeDevice(thandle_t) { return 0; }
toff_t deviceSize(thandle_t h) { return toff_t(static_cast<DeviceHandle *>(h)->device->size()); }
int noMapping(thandle_t, void **, toff_t *) { return 0; }
void noUnmapping(thandle_t, void *, toff_t) {}

// libtiff's errors are noted (the decode fails when a call reports failure), its warnings
// dropped; returning 1 keeps them from libtiff's own handlers, which write to stderr.
int noteError(TIFF *, void *user, const char *, const char *format, va_list arguments)
{
    auto *handle = static_cast<DeviceHandle *>(user);
    if (!handle->libraryFailed && format)
        std::vsnprintf(handle->reason, sizeof handle->reason, format, arguments);
    handle->libraryFailed = true;
    return 1;
}
int dropWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;
struct OptionsFree {
    void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

// Why libtiff failed, in its words, or in ours where its words would be about bytes it missed.
QString libraryReason(const DeviceHandle &handle)
{
    if (handle.endedEarly)
        return CodecMessages::tr("the file ends before the picture does");
    return plainTiffLibraryWords(handle.reason);
}

[[noreturn]] void failDecoding(const DeviceHandle &handle)
{
    if (handle.cancelled)
        throw ReadingCancelled();
    if (handle.readFailed)
        throw CodecMessages::streamRead();
    throw CodecMessages::tiffNotValid(libraryReason(handle));
}

std::vector<uint8_t> buffer(tmsize_t size)
{
    try {
        return std::vector<uint8_t>(size_t(std::max<tmsize_t>(size, 1)));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
}

// How the samples of the first page lie and what they become.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samplesPerPixel = 1, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool planar = false;
    int colours = 1;     // 1 (grey, palette index) or 3
    int alpha = -1;      // the sample that is alpha, or -1
    bool associatedAlpha = false;
    bool palette = false;
    bool whiteIsZero = false;
    bool wide = false;   // 32-bit samples, scaled onto 16 bits after reading
    uint16_t *map[3] = {nullptr, nullptr, nullptr};
    int mapShift = 8;    // palette entries: 16-bit, or 8-bit in old files
};

int planes(const Layout &l) { return l.planar ? l.samplesPerPixel : 1; }

// The value of sample i of a row of samples of this many bits (MSB first below 8 bits; 16 and 32
// bits in the host's order, as libtiff gives them).
inline uint32_t sampleAt(const uint8_t *row, size_t i, int bits)
{
    switch (bits) {
    case 8: return row[i];
    case 16: { uint16_t v; std::memcpy(&v, row + 2 * i, 2); return v; }
    case 32: { uint32_t v; std::memcpy(&v, row + 4 * i, 4); return v; }
    default: {
        const size_t bit = i * size_t(bits);
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    }
}

// Writes the rows of the page into the sample raster: each colour sample scaled to the raster's
// depth (8 bits for fewer, 16 for 16), then alpha over white.
class RowStore {
public:
    // out is the raster of this format the rows go to, allocated by the time rows are stored.
    RowStore(const Layout &l, QImage &out, QImage::Format format) : m_l(l), m_out(out)
    {
        m_max = format == QImage::Format_RGB888 ? 255 : 65535;
        m_sampleMax = l.bits >= 16 ? 65535u : (1u << l.bits) - 1;
        m_signed = l.sampleFormat == SAMPLEFORMAT_INT;
    }

    // Wide samples are read twice: first for their range (nothing is stored), then scaled from
    // their lowest to their highest finite value onto 16 bits.
    void startScaling()
    {
        m_findingRange = false;
        m_span = m_hi > m_lo ? double(m_hi) - double(m_lo) : 1.0;
    }

    // Row y's samples of plane (0 for chunky data), laid out as the file holds them.
    void store(uint32_t y, int plane, const uint8_t *raw)
    {
        const int stride = m_l.planar ? 1 : m_l.samplesPerPixel;
        if (m_l.planar) {
            if (plane < m_l.colours)
                storeColour(y, raw, stride, 0, plane);
            else if (plane == m_l.alpha)
                composeAlpha(y, raw, stride, 0);
            return;
        }
        if (fastCopy(y, raw))
            return;
        for (int c = 0; c < m_l.colours; ++c)
            storeColour(y, raw, stride, c, c);
        if (m_l.alpha >= 0)
            composeAlpha(y, raw, stride, m_l.alpha);
    }

private:
    // The common forms, copied as they lie.
    bool fastCopy(uint32_t y, const uint8_t *raw)
    {
        if (m_l.wide || m_signed || m_l.palette || m_l.whiteIsZero || m_l.alpha >= 0 || m_l.samplesPerPixel != m_l.colours)
            return false;
        uchar *out = m_out.scanLine(int(y));
        if (m_l.bits == 8 && m_l.colours == 3) {
            std::memcpy(out, raw, size_t(m_l.width) * 3);
            return true;
        }
        if (m_l.bits == 16 && m_l.colours == 1) {
            std::memcpy(out, raw, size_t(m_l.width) * 2);
            return true;
        }
        if (m_l.bits == 8 && m_l.colours == 1) {
            for (uint32_t x = 0; x < m_l.width; ++x, out += 3)
                out[0] = out[1] = out[2] = raw[x];
            return true;
        }
        return false;
    }

    uint32_t scaled(uint32_t v) const
    {
        if (m_signed)
            v ^= 1u << (m_l.bits - 1); // the lowest value becomes 0
        if (m_l.whiteIsZero)
            v = m_sampleMax - v;
        if (m_max == 65535 || m_l.bits == 8)
            return v;
        return (v * 255 + m_sampleMax / 2) / m_sampleMax;
    }

    void storeColour(uint32_t y, const uint8_t *raw, int stride, int sample, int channel)
    {
        const size_t w = m_l.width;
        if (m_l.wide) {
            auto *out = m_findingRange ? nullptr : reinterpret_cast<uint16_t *>(m_out.scanLine(int(y)));
            const size_t step = m_l.colours == 1 ? 1 : 4;
            for (size_t x = 0; x < w; ++x) {
                const uint32_t v = sampleAt(raw, x * size_t(stride) + size_t(sample), 32);
                float f;
                if (m_l.sampleFormat == SAMPLEFORMAT_IEEEFP)
                    std::memcpy(&f, &v, 4);
                else if (m_signed)
                    f = float(int32_t(v));
                else
                    f = float(v);
                if (m_l.whiteIsZero)
                    f = -f;
                if (m_findingRange) {
                    if (std::isfinite(f)) {
                        m_lo = std::min(m_lo, f);
                        m_hi = std::max(m_hi, f);
                    }
                    continue;
                }
                const double scaled = std::isfinite(f) ? (double(f) - m_lo) / m_span * 65535.0 + 0.5 : (f > 0 ? 65535.0 : 0.0);
                out[x * step + size_t(channel)] = uint16_t(std::clamp(scaled, 0.0, 65535.0));
                if (step == 4)
                    out[x * step + 3] = 0xFFFF;
            }
            return;
        }
        uchar *row = m_out.scanLine(int(y));
        switch (m_out.format()) {
        case QImage::Format_RGB888:
            if (m_l.palette) {
                for (size_t x = 0; x < w; ++x) {
                    const uint32_t i = sampleAt(raw, x * size_t(stride) + size_t(sample), m_l.bits);
                    for (int c = 0; c < 3; ++c)
                        row[3 * x + size_t(c)] = uchar(m_l.map[c][i] >> m_l.mapShift);
                }
            } else if (m_l.colours == 1) {
                for (size_t x = 0; x < w; ++x)
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] =
                        uchar(scaled(sampleAt(raw, x * size_t(stride) + size_t(sample), m_l.bits)));
            } else {
                for (size_t x = 0; x < w; ++x)
                    row[3 * x + size_t(channel)] = uchar(scaled(sampleAt(raw, x * size_t(stride) + size_t(sample), m_l.bits)));
            }
            break;
        case QImage::Format_Grayscale16: {
            auto *out = reinterpret_cast<uint16_t *>(row);
            for (size_t x = 0; x < w; ++x)
                out[x] = uint16_t(scaled(sampleAt(raw, x * size_t(stride) + size_t(sample), 16)));
            break;
        }
        default: { // RGBX64
            auto *out = reinterpret_cast<uint16_t *>(row);
            for (size_t x = 0; x < w; ++x) {
                out[4 * x + size_t(channel)] = uint16_t(scaled(sampleAt(raw, x * size_t(stride) + size_t(sample), 16)));
                out[4 * x + 3] = 0xFFFF;
            }
            break;
        }
        }
    }

    // Puts what is stored of row y over white by the alpha samples beside it.
    void composeAlpha(uint32_t y, const uint8_t *raw, int stride, int sample)
    {
        if (m_l.wide)
            return; // wide samples are scaled by their range; their alpha is left out
        const uint32_t max = m_max;
        const int channels = m_out.format() == QImage::Format_Grayscale16 ? 1 : 3;
        const int step = m_out.format() == QImage::Format_RGBX64 ? 4 : channels;
        uchar *row8 = m_out.scanLine(int(y));
        auto *row16 = reinterpret_cast<uint16_t *>(row8);
        for (size_t x = 0; x < m_l.width; ++x) {
            uint32_t a = sampleAt(raw, x * size_t(stride) + size_t(sample), m_l.bits);
            if (max == 255 && m_l.bits != 8)
                a = (a * 255 + m_sampleMax / 2) / m_sampleMax;
            for (int c = 0; c < channels; ++c) {
                const size_t at = x * size_t(step) + size_t(c);
                const uint32_t v = max == 255 ? row8[at] : row16[at];
                const uint32_t composed = m_l.associatedAlpha ? std::min(max, v + (max - std::min(a, max)))
                                                              : (v * a + max * (max - a) + max / 2) / max;
                if (max == 255)
                    row8[at] = uchar(composed);
                else
                    row16[at] = uint16_t(composed);
            }
        }
    }

    const Layout &m_l;
    QImage &m_out;
    bool m_findingRange = true;
    float m_lo = std::numeric_limits<float>::max(), m_hi = std::numeric_limits<float>::lowest();
    double m_span = 1.0;
    uint32_t m_max = 255;
    uint32_t m_sampleMax = 255;
    bool m_signed = false;
};

// Reads the samples of the page a band of strips or tiles at a time (or a row at a time for
// strips too large for a buffer) and hands each row to the store, all planes of a row in order.
bool readRows(TIFF *tif, const Layout &l, RowStore &store, DeviceHandle &handle)
{
    const int planeCount = planes(l);
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif);
        const tmsize_t tileRow = TIFFTileRowSize(tif);
        const int samplesInRow = l.planar ? 1 : l.samplesPerPixel;
        // A tile's rows are whole bytes: below 8 bits a tile's width is a multiple of 16.
        if (tw == 0 || th == 0 || tileSize <= 0 || tileRow <= 0 || tileRow * tmsize_t(th) > tileSize ||
            (size_t(tw) * size_t(samplesInRow) * l.bits) % 8 != 0)
            return false;
        // Only the rows of a tile that lie on the picture are decoded.
        const uint32_t across = (l.width + tw - 1) / tw;
        const uint32_t bandRows = std::min(th, l.height);
        const size_t rowBytes = (size_t(across) * tw * size_t(samplesInRow) * l.bits + 7) / 8;
        std::vector<uint8_t> tile = buffer(tileRow * tmsize_t(bandRows));
        std::vector<uint8_t> band = buffer(tmsize_t(rowBytes) * bandRows);
        const std::int64_t tiles = std::int64_t((l.height + th - 1) / th) * planeCount * across;
        std::int64_t tilesDone = 0;
        for (uint32_t top = 0; top < l.height; top += th) {
            const uint32_t rows = std::min(th, l.height - top);
            for (int p = 0; p < planeCount; ++p) {
                for (uint32_t i = 0; i < across; ++i) {
                    if (!carryOn(handle, tilesDone++, tiles))
                        return false;
                    const uint32_t t = TIFFComputeTile(tif, i * tw, top, 0, uint16_t(p));
                    if (TIFFReadEncodedTile(tif, t, tile.data(), tileRow * tmsize_t(rows)) < tileRow * tmsize_t(rows))
                        return false;
                    const size_t at = (size_t(i) * tw * size_t(samplesInRow) * l.bits) / 8;
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(band.data() + r * rowBytes + at, tile.data() + r * size_t(tileRow), size_t(tileRow));
                }
                for (uint32_t r = 0; r < rows; ++r)
                    store.store(top + r, p, band.data() + r * rowBytes);
            }
        }
        return carryOn(handle, tiles, tiles);
    }
    uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
    const tmsize_t rowSize = TIFFScanlineSize(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (rowSize <= 0 || stripSize <= 0)
        return false;
    if (stripSize <= MaxStripBuffer) {
        std::vector<uint8_t> strip = buffer(stripSize);
        const uint32_t stripsPerPlane = (l.height + rowsPerStrip - 1) / rowsPerStrip;
        for (uint32_t s = 0; s < stripsPerPlane; ++s) {
            const uint32_t top = s * rowsPerStrip;
            const uint32_t rows = std::min(rowsPerStrip, l.height - top);
            for (int p = 0; p < planeCount; ++p) {
                if (!carryOn(handle, std::int64_t(s) * planeCount + p, std::int64_t(stripsPerPlane) * planeCount))
                    return false;
                const tmsize_t got = TIFFReadEncodedStrip(tif, s + uint32_t(p) * stripsPerPlane, strip.data(), stripSize);
                if (got < rowSize * tmsize_t(rows))
                    return false;
                for (uint32_t r = 0; r < rows; ++r)
                    store.store(top + r, p, strip.data() + size_t(r) * size_t(rowSize));
            }
        }
        return carryOn(handle, stripsPerPlane, stripsPerPlane);
    }
    // Huge strips: a row at a time, planes one after the other as libtiff reads them then.
    std::vector<uint8_t> row = buffer(rowSize);
    for (int p = 0; p < planeCount; ++p)
        for (uint32_t y = 0; y < l.height; ++y) {
            if (!carryOn(handle, std::int64_t(p) * l.height + y, std::int64_t(planeCount) * l.height))
                return false;
            if (TIFFReadScanline(tif, row.data(), y, uint16_t(p)) < 0)
                return false;
            store.store(y, p, row.data());
        }
    return carryOn(handle, 1, 1);
}

// What a file declares, weighed against what it holds before anything is allocated for it.

// The bytes the picture's samples take as the file stores them, every sample rounded up to a byte.
uint64_t storedSampleBytes(const Layout &l)
{
    return uint64_t(l.width) * l.height * l.samplesPerPixel * std::max<uint64_t>(1, (l.bits + 7u) / 8u);
}

// Whether every strip or tile the picture is read from lies inside the file, and an uncompressed
// one holds all the rows read from it: a file whose data ends before the picture does is told so
// before its raster is allocated.
bool declaredDataWithinFile(TIFF *tif, const Layout &l, uint64_t fileSize)
{
    const bool raw = [&] {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        return compression == COMPRESSION_NONE;
    }();
    auto holds = [&](uint32_t index, uint64_t rawBytes) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, index, &error);
        if (error)
            return true; // libtiff tells what is wrong with its arrays when the strip is read
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, index, &error);
        if (error)
            return true;
        if (offset > fileSize || count > fileSize - offset)
            return false;
        return !raw || count >= rawBytes;
    };
    const uint32_t planeCount = l.planar ? l.samplesPerPixel : 1;
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const uint64_t tileRow = uint64_t(std::max<tmsize_t>(0, TIFFTileRowSize(tif)));
        if (tw == 0 || th == 0)
            return true;
        for (uint32_t p = 0; p < planeCount; ++p)
            for (uint32_t top = 0; top < l.height; top += th) {
                const uint32_t rows = std::min(th, l.height - top);
                for (uint64_t x = 0; x < l.width; x += tw)
                    if (!holds(TIFFComputeTile(tif, uint32_t(x), top, 0, uint16_t(p)), tileRow * rows))
                        return false;
            }
        return true;
    }
    uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
    const uint32_t stripsPerPlane = (l.height + rowsPerStrip - 1) / rowsPerStrip;
    if (uint64_t(stripsPerPlane) * planeCount > TIFFNumberOfStrips(tif))
        return true; // too few strips: libtiff says so when the strip is read
    for (uint32_t p = 0; p < planeCount; ++p)
        for (uint32_t s = 0; s < stripsPerPlane; ++s) {
            const uint32_t rows = std::min(rowsPerStrip, l.height - s * rowsPerStrip);
            const uint64_t rawBytes = raw ? uint64_t(std::max<tmsize_t>(0, TIFFVStripSize(tif, rows))) : 0;
            if (!holds(s + p * stripsPerPlane, rawBytes))
                return false;
        }
    return true;
}

// Whether a row of tiles, and the tile decoded into it, fit the buffers allowed beside the
// picture's samples. The part of a tile outside the picture is never decoded, so only tiles far
// wider than the picture (their rows are whole in the buffer) can need more.
bool tileBuffersFit(TIFF *tif, const Layout &l)
{
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0)
        return true; // refused as not valid when read
    const uint64_t samplesInRow = l.planar ? 1 : l.samplesPerPixel;
    const uint64_t across = (uint64_t(l.width) + tw - 1) / tw;
    const uint64_t rows = std::min(th, l.height);
    const uint64_t tileRow = (uint64_t(tw) * samplesInRow * l.bits + 7) / 8;
    const uint64_t bandRow = (across * tw * samplesInRow * l.bits + 7) / 8;
    return bandRow + tileRow <= std::max(TileBufferAllowance, storedSampleBytes(l)) / rows;
}

// Refuses, before anything is allocated for the picture, a file whose strips or tiles run past
// its end and tiles whose buffers would outgrow the picture. rendered: libtiff reads the tiles
// itself, whole.
void checkDeclaredSizes(TIFF *tif, const Layout &l, QIODevice &device, bool rendered)
{
    if (!declaredDataWithinFile(tif, l, uint64_t(std::max<qint64>(0, device.size()))))
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the file ends before the picture does"));
    if (!TIFFIsTiled(tif))
        return;
    const bool fits = rendered ? uint64_t(std::max<tmsize_t>(0, TIFFTileSize(tif))) <=
                                     std::max(TileBufferAllowance, storedSampleBytes(l))
                               : tileBuffersFit(tif, l);
    if (!fits) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("tiles of %1 x %2 pixels").arg(tw).arg(th));
    }
}

// The colour spaces read here sample by sample are grey, palette and RGB; libtiff renders the
// others (8 bits and fewer) into 8-bit RGBA, a band of rows at a time.
bool renderThroughLibrary(TIFF *tif, QImage &out, DeviceHandle &handle)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return false;
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, message))
        return false;
    img.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t w = img.width, h = img.height;
    // Up to 64 rows a band, fewer for a wide picture, never more rows than the picture has: the band
    // stays within a few megabytes however the width and height are declared.
    constexpr uint32_t MostBandRows = 64;
    constexpr size_t MostBandPixels = size_t(1) << 20;
    uint32_t BandRows =
        std::max<uint32_t>(1, std::min<uint32_t>({MostBandRows, h, uint32_t(std::min<size_t>(MostBandRows, MostBandPixels / std::max<uint32_t>(1, w)))}));
    // Subsampled YCbCr is converted a block of rows at a time: the bands hold whole blocks.
    uint16_t subsampleAcross = 1, subsampleDown = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &subsampleAcross, &subsampleDown);
    if (img.photometric == PHOTOMETRIC_YCBCR && subsampleDown > 1)
        BandRows = std::max<uint32_t>(subsampleDown, BandRows / subsampleDown * subsampleDown);
    std::vector<uint32_t> band;
    try {
        band.resize(size_t(w) * BandRows);
    } catch (const std::bad_alloc &) {
        TIFFRGBAImageEnd(&img);
        throw AppError::outOfMemory();
    }
    // Chunky strips of one row after another are decoded here a row at a time and handed to
    // libtiff's conversion, so each strip is decoded once; libtiff's own reading of a band starts
    // again at the top of the band's strip, which for a picture in one large strip grows with the
    // square of its height. Tiles, planes, subsampled YCbCr and other orientations are left to it.
    const tmsize_t scanline = TIFFScanlineSize(tif);
    const bool rowByRow = !TIFFIsTiled(tif) && img.isContig && img.put.contig && scanline > 0 &&
                          img.photometric != PHOTOMETRIC_YCBCR && img.orientation == ORIENTATION_TOPLEFT;
    // YCbCr in chunky strips (old-style JPEG among them) is decoded a whole strip at a time, each
    // strip once, and handed to the conversion a band at a time: libtiff's own reading of a band
    // would decode its strip again from the top into a cleared buffer of the whole strip, which for
    // a picture in one strip grows with the square of its height. Such a strip takes no more than
    // the picture's samples.
    const bool wholeStrips = !TIFFIsTiled(tif) && img.isContig && img.put.contig && scanline > 0 &&
                             img.photometric == PHOTOMETRIC_YCBCR && img.orientation == ORIENTATION_TOPLEFT;
    uint32_t rowsPerStrip = h;
    if (wholeStrips) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, h);
    }
    std::vector<uint8_t> rawRows;
    std::unique_ptr<uint8_t[]> stripData; // left as it comes: the decoder fills what is read of it
    const tmsize_t stripSize = wholeStrips ? std::max<tmsize_t>(1, TIFFStripSize(tif)) : 0;
    try {
        if (rowByRow)
            rawRows.resize(size_t(scanline) * BandRows);
        else if (wholeStrips)
            stripData = std::make_unique_for_overwrite<uint8_t[]>(size_t(stripSize));
    } catch (const std::bad_alloc &) {
        TIFFRGBAImageEnd(&img);
        throw AppError::outOfMemory();
    }
    uint32_t stripRead = std::numeric_limits<uint32_t>::max();
    bool ok = true;
    uint32_t rows = 0;
    for (uint32_t top = 0; top < h && ok; top += rows) {
        rows = std::min(BandRows, h - top);
        if (wholeStrips) // a band stays within its strip
            rows = std::min(rows, rowsPerStrip - top % rowsPerStrip);
        // A whole strip tells its progress as it is read and converted (below).
        if (wholeStrips ? readingCancelled(handle.control) : !carryOn(handle, top, h)) {
            handle.cancelled = true;
            ok = false;
            break;
        }
        if (wholeStrips) {
            const uint32_t strip = top / rowsPerStrip;
            const uint32_t stripTop = strip * rowsPerStrip;
            if (strip != stripRead) {
                const uint32_t stripRows = std::min(rowsPerStrip, h - stripTop);
                int error = 0;
                handle.partFrom = qint64(TIFFGetStrileOffsetWithErr(tif, strip, &error));
                handle.partTo = handle.partFrom + qint64(TIFFGetStrileByteCountWithErr(tif, strip, &error));
                // Four fifths of the strip's share of the progress for its reading, the rest for
                // its conversion.
                handle.progressBase = DeviceHandle::ProgressScale * stripTop / h;
                handle.progressSpan = DeviceHandle::ProgressScale * stripRows / h * 4 / 5;
                const tmsize_t got = TIFFReadEncodedStrip(tif, strip, stripData.get(), stripSize);
                handle.partFrom = handle.partTo = 0;
                handle.progressBase = 0;
                handle.progressSpan = DeviceHandle::ProgressScale;
                ok = got >= TIFFVStripSize(tif, stripRows) && !handle.libraryFailed && !handle.cancelled;
                stripRead = strip;
            }
            if (ok) {
                img.put.contig(&img, band.data(), 0, top, w, rows, 0, 0, stripData.get() + size_t(top - stripTop) * size_t(scanline));
                const std::int64_t stripShare = DeviceHandle::ProgressScale * std::min(rowsPerStrip, h - stripTop) / h;
                tellProgress(handle.control,
                             DeviceHandle::ProgressScale * stripTop / h + stripShare * 4 / 5 +
                                 stripShare / 5 * (top + rows - stripTop) / std::min(rowsPerStrip, h - stripTop),
                             DeviceHandle::ProgressScale);
            }
        } else if (rowByRow) {
            for (uint32_t r = 0; r < rows && ok; ++r)
                ok = carryOn(handle, top + r, h) && TIFFReadScanline(tif, rawRows.data() + size_t(r) * size_t(scanline), top + r, 0) >= 0;
            if (ok)
                img.put.contig(&img, band.data(), 0, top, w, rows, 0, 0, rawRows.data());
            ok = ok && !handle.libraryFailed;
        } else {
            img.row_offset = int(top);
            img.col_offset = 0;
            ok = TIFFRGBAImageGet(&img, band.data(), w, rows) != 0 && !handle.libraryFailed;
        }
        for (uint32_t r = 0; r < rows && ok; ++r) {
            uchar *o = out.scanLine(int(top + r));
            const uint32_t *p = band.data() + size_t(r) * w;
            for (uint32_t x = 0; x < w; ++x, o += 3) {
                const uint32_t a = TIFFGetA(p[x]);
                // The rendered samples carry their alpha already (premultiplied): white shows
                // through the rest.
                o[0] = uchar(std::min<uint32_t>(255, TIFFGetR(p[x]) + 255 - a));
                o[1] = uchar(std::min<uint32_t>(255, TIFFGetG(p[x]) + 255 - a));
                o[2] = uchar(std::min<uint32_t>(255, TIFFGetB(p[x]) + 255 - a));
            }
        }
    }
    TIFFRGBAImageEnd(&img);
    return ok && carryOn(handle, h, h);
}

// Whether a file of fileLength bytes is far too short for the width x height picture its directory
// declares: the declared samples are many times more than its bytes could give under the highest
// ratio the directory's compression can reach at all. (A file cut short, but not far, is told by
// libtiff's reads ending early.) Compressions without such a bound (JPEG with arithmetic coding,
// LZMA, LERC, JBIG, ...) are given the benefit of the doubt.
bool declaresFarMoreThanFileHolds(TIFF *tif, uint32_t width, uint32_t height, qint64 fileLength)
{
    constexpr long double Far = 16;
    uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const long double declaredBits = (long double)width * height * std::max<uint16_t>(samples, 1) * std::max<uint16_t>(bits, 1);
    const long double fileBits = (long double)std::max<qint64>(fileLength, 0) * 8 * Far;
    switch (compression) {
    case COMPRESSION_NONE:
        return declaredBits > fileBits;
    case COMPRESSION_PACKBITS: // two bytes repeat one up to 128 times
        return declaredBits > fileBits * 64;
    case COMPRESSION_LZW: // a code of 9 bits or more stands for at most 4096 bytes
        return declaredBits > fileBits * 4096;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: // two bits at best for a match of 258 bytes
        return declaredBits > fileBits * 1032;
    case COMPRESSION_ZSTD: // a block of 128 KiB of one byte takes 4 bytes
        return declaredBits > fileBits * 32768;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: // one bit at best for a row like the one above it
        return (long double)height > fileBits;
    default:
        return false;
    }
}

QString photometricName(uint16_t photometric)
{
    switch (photometric) {
    case PHOTOMETRIC_MASK: return CodecMessages::tr("a transparency mask");
    case PHOTOMETRIC_SEPARATED: return CodecMessages::tr("CMYK colour");
    case PHOTOMETRIC_YCBCR: return CodecMessages::tr("YCbCr colour");
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return CodecMessages::tr("L*a*b* colour");
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: return CodecMessages::tr("LogLuv colour");
    default: return CodecMessages::tr("colour space %1").arg(photometric);
    }
}

} // namespace

bool hasTiffSignature(QByteArrayView head)
{
    if (head.size() < 4)
        return false;
    const QByteArrayView four = head.first(4);
    for (const char *tiff : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (four == QByteArrayView(tiff, 4))
            return true;
    return false;
}

SamplePicture decodeTiff(QIODevice &device, ReadingNotes *notes)
{
    DeviceHandle handle{&device};
    handle.control = notes ? notes->control : nullptr;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw AppError::outOfMemory();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, &handle);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, &handle);
    // "m": the device is read, never mapped.
    TiffPtr tif(TIFFClientOpenExt("picture", "rm", &handle, readDevice, refuseWrite, seekDevice, closeDevice,
                                  deviceSize, noMapping, noUnmapping, options.get()));
    if (!tif)
        failDecoding(handle);

    Layout l;
    TIFF *t = tif.get();
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height) ||
        l.width == 0 || l.height == 0)
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the picture has no width or no height"));
    if (declaresFarMoreThanFileHolds(t, l.width, l.height, device.size()))
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the file, of %1 bytes, is far too short for the %2 x %3 pixels it declares")
                                         .arg(device.size())
                                         .arg(l.width)
                                         .arg(l.height));
    if (std::int64_t(l.width) * l.height > MaxPicturePixels)
        throw AppError::outOfMemory();
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samplesPerPixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    uint16_t planarConfig = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planarConfig);
    l.planar = planarConfig == PLANARCONFIG_SEPARATE && l.samplesPerPixel > 1;
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR) {
        // libjpeg turns the YCbCr of a JPEG-compressed file into RGB as it decodes.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        l.photometric = PHOTOMETRIC_RGB;
    }
    if (compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(compression))
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("compression %1").arg(compression));

    const bool sampled = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE ||
                         l.photometric == PHOTOMETRIC_RGB || l.photometric == PHOTOMETRIC_PALETTE;
    if (!sampled && l.photometric != PHOTOMETRIC_MASK && l.bits <= 8) {
        checkDeclaredSizes(t, l, device, true);
        throwIfCancelled(handle.control);
        QImage out = allocateRaster(int(l.width), int(l.height), QImage::Format_RGB888);
        if (out.isNull())
            throw AppError::outOfMemory();
        if (!renderThroughLibrary(t, out, handle)) {
            if (handle.cancelled)
                throw ReadingCancelled();
            if (handle.readFailed)
                throw CodecMessages::streamRead();
            if (handle.libraryFailed)
                throw CodecMessages::tiffNotValid(libraryReason(handle));
            throw CodecMessages::tiffNotSupported(photometricName(l.photometric));
        }
        return {out, int(TIFFNumberOfDirectories(t))};
    }
    if (!sampled)
        throw CodecMessages::tiffNotSupported(photometricName(l.photometric));

    l.colours = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    l.palette = l.photometric == PHOTOMETRIC_PALETTE;
    l.whiteIsZero = l.photometric == PHOTOMETRIC_MINISWHITE;
    if (l.samplesPerPixel > l.colours) {
        uint16_t extraCount = 0;
        uint16_t *extra = nullptr;
        if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 &&
            (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA)) {
            l.alpha = l.colours;
            l.associatedAlpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
        }
    }
    const int mostSamples = l.colours + 1;
    if (l.samplesPerPixel < l.colours || l.samplesPerPixel > mostSamples)
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("%1 samples per pixel").arg(l.samplesPerPixel));
    if (l.palette && l.samplesPerPixel != 1)
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("a palette and %1 samples per pixel").arg(l.samplesPerPixel));

    const bool floating = l.sampleFormat == SAMPLEFORMAT_IEEEFP;
    const bool integer = l.sampleFormat == SAMPLEFORMAT_UINT || l.sampleFormat == SAMPLEFORMAT_INT;
    const bool bitsOk = floating ? l.bits == 32
                                 : integer && (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16 ||
                                               l.bits == 32);
    if (!bitsOk || (l.palette && l.bits > 8)) {
        if (floating)
            throw CodecMessages::tiffNotSupported(CodecMessages::tr("%1-bit floating-point samples").arg(l.bits));
        if (!integer)
            throw CodecMessages::tiffNotSupported(CodecMessages::tr("sample format %1").arg(l.sampleFormat));
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("%1 bits per sample").arg(l.bits));
    }
    l.wide = l.bits == 32;
    if (l.palette) {
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &l.map[0], &l.map[1], &l.map[2]))
            throw CodecMessages::tiffNotValid(CodecMessages::tr("the palette picture has no palette"));
        // Old writers put 8-bit values in the 16-bit entries.
        const size_t entries = size_t(1) << l.bits;
        bool eightBit = true;
        for (int c = 0; c < 3; ++c)
            for (size_t i = 0; i < entries; ++i)
                eightBit = eightBit && l.map[c][i] < 256;
        l.mapShift = eightBit ? 0 : 8;
    }

    checkDeclaredSizes(t, l, device, false);
    // Wide samples: their range first, before the raster is allocated.
    const QImage::Format format = l.bits <= 8 ? QImage::Format_RGB888
                                  : l.colours == 1 ? QImage::Format_Grayscale16 : QImage::Format_RGBX64;
    QImage out;
    RowStore store(l, out, format);
    if (l.wide) {
        handle.progressSpan = DeviceHandle::ProgressScale / 2;
        if (!readRows(t, l, store, handle) || handle.libraryFailed)
            failDecoding(handle);
        store.startScaling();
        handle.progressBase = handle.progressSpan;
    }
    throwIfCancelled(handle.control);
    out = allocateRaster(int(l.width), int(l.height), format);
    if (out.isNull())
        throw AppError::outOfMemory();
    if (!readRows(t, l, store, handle) || handle.libraryFailed)
        failDecoding(handle);
    return {out, int(TIFFNumberOfDirectories(t))};
}

} // namespace spotra
