/*
 * Opens a tiled TIFF through libtiff and decodes its tiles one at a time into QImages. open()
 * connects a QIODevice to libtiff by callbacks, checks the first page and its reduced levels
 * against the file, and records them as LevelPages. readTile() then makes a level's directory
 * current, decodes one tile and converts its samples. The libtiff handle has one current directory
 * and one error record, so readTile() holds a mutex while using them. The callbacks note failures
 * in DeviceHandle, and failReading() turns these into exceptions after libtiff has returned.
 */
#include "codecs/tiled_tiff.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "tiff_library_words.h"

#include <QIODevice>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include <tiffio.h>

namespace spotra {

namespace {

// The most libtiff may allocate at once (a directory's arrays: 2^24 tiles take 128 MiB of offsets).
constexpr tmsize_t MaxLibraryAllocation = tmsize_t(512) << 20;
// The most reduced levels and pages looked at.
constexpr int MostLevels = 64;
constexpr int MostPages = 1024;

// What libtiff reads from, and what went wrong. The procedures are called from inside libtiff and
// never throw.
struct DeviceHandle {
    QIODevice *device = nullptr;
    bool readFailed = false;
    bool libraryFailed = false;
    bool endedEarly = false;
    // Takes at most 159 characters and the closing zero; a longer message is cut.
    char reason[160] = {};

    void clear()
    {
        readFailed = libraryFailed = endedEarly = false;
        reason[0] = 0;
    }
};

// Loops because QIODevice::read() may deliver less than was asked for. libtiff sees just a short
// count, so the flags keep the cause apart: a device error or the end of the file.
tmsize_t readDevice(thandle_t h, void *buffer, tmsize_t size)
{
    auto *d = static_cast<DeviceHandle *>(h);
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
    return done;
}
tmsize_t refuseWrite(thandle_t, void *, tmsize_t) { return -1; }
// The offset type is unsigned, so a step backwards arrives as a huge number, and the cast to
// qint64 makes it negative again: from position 100, a step of -20 leads to 80. A target before
// the start gives toff_t(-1), libtiff's sign of failure.
toff_t seekDevice(thandle_t h, toff_t offset, int whence)
{
    auto *d = static_cast<DeviceHandle *>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = d->device->pos();
    else if (whence == SEEK_END)
        base = d->device->size();
    const qint64 to = base + qint64(offset);
    if (to < 0 || !d->device->seek(to))
        return toff_t(-1);
    return toff_t(to);
}
// State owns the device, so closing the libtiff handle leaves it open.
int closeDevice(thandle_t) { return 0; }
toff_t deviceSize(thandle_t h) { return toff_t(static_cast<DeviceHandle *>(h)->device->size()); }
int noMapping(thandle_t, void **, toff_t *) { return 0; }
void noUnmapping(thandle_t, void *, toff_t) {}
// The first message since clear() is kept and later ones leave it as it is. Returning 1 tells
// libtiff that the message is dealt with, so it does not go on to the global handler.
int noteError(TIFF *, void *user, const char *, const char *format, va_list arguments)
{
    auto *handle = static_cast<DeviceHandle *>(user);
    if (!handle->libraryFailed && format)
        std::vsnprintf(handle->reason, sizeof handle->reason, format, arguments);
    handle->libraryFailed = true;
    return 1;
}
int dropWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions *o) const { TIFFOpenOptionsFree(o); }
};

// A failed or short read can make libtiff report an error as well, so the device's flags are asked
// first and libtiff's own words serve when neither is set.
[[noreturn]] void failReading(const DeviceHandle &handle)
{
    if (handle.readFailed)
        throw CodecMessages::streamRead();
    if (handle.endedEarly)
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the file ends before the picture does"));
    throw CodecMessages::tiffNotValid(plainTiffLibraryWords(handle.reason));
}

// One level as the file describes it.
struct LevelPage {
    toff_t directory = 0;
    PictureLevel level;
    TileSampleFormat format;
    bool ycbcrJpeg = false; // libjpeg turns the samples into RGB
    bool rendered = false;  // libtiff renders the tiles into 8-bit RGBA
    tmsize_t tileBytes = 0;
    tmsize_t tileRowBytes = 0;
};

// Whether every tile of the current directory lies inside the file, and an uncompressed one holds
// a whole tile.
bool tilesWithinFile(TIFF *tif, uint32_t tiles, uint64_t fileSize, uint64_t rawTileBytes)
{
    for (uint32_t i = 0; i < tiles; ++i) {
        int error = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        if (error)
            return false;
        const uint64_t count = TIFFGetStrileByteCountWithErr(tif, i, &error);
        // Comparing count with fileSize - offset avoids the overflow that offset + count could
        // have, and the test before it keeps the subtraction from wrapping. In a file of 1000
        // bytes, a tile at 900 may have 100 bytes but not 101.
        if (error || offset > fileSize || count > fileSize - offset || count < rawTileBytes)
            return false;
    }
    return true;
}

// Describes the current directory as a level, refusing what is not a tiled picture this reader
// takes or what does not fit the file.
LevelPage describeLevel(TIFF *tif, uint64_t fileSize)
{
    LevelPage page;
    page.directory = TIFFCurrentDirOffset(tif);
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the picture has no width or no height"));
    // Checked while the sides are still unsigned, before they are narrowed to int for the level.
    if (width > uint32_t(MaxTiledPictureSide) || height > uint32_t(MaxTiledPictureSide))
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("more than %1 pixels a side").arg(MaxTiledPictureSide));
    if (!TIFFIsTiled(tif))
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("strips instead of tiles"));
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if (tw == 0 || th == 0)
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the tile size is zero"));
    if (tw % 16 != 0 || th % 16 != 0 || tw > uint32_t(MaxTileSide) || th > uint32_t(MaxTileSide))
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("tiles of %1 x %2 pixels").arg(tw).arg(th));
    page.level = {int(width), int(height), 1.0, int(tw), int(th)};
    const std::int64_t tiles = std::int64_t(page.level.columns()) * page.level.rows();
    if (tiles > MaxTilesPerLevel)
        throw CodecMessages::tiffNotValid(CodecMessages::tr("%1 tiles in one picture are far too many").arg(tiles));

    uint16_t bits = 1, samples = 1, sampleFormat = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Without the tag the sample count decides: three or more are taken as RGB, fewer as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (compression != COMPRESSION_NONE && !TIFFIsCODECConfigured(compression))
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("compression %1").arg(compression));
    if (sampleFormat != SAMPLEFORMAT_UINT)
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("sample format %1").arg(sampleFormat));
    if (bits != 8 && bits != 16)
        throw CodecMessages::tiffNotSupported(CodecMessages::tr("%1 bits per sample").arg(bits));
    page.ycbcrJpeg = compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR;
    if (page.ycbcrJpeg) {
        // Has to come before the tile sizes are asked for below: libtiff computes them for the
        // colour mode in force, and the buffer must hold full RGB rather than subsampled YCbCr.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    const bool sampled = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_RGB;
    const int channels = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    // Grey with one sample and interleaved RGB with three are copied directly. 8-bit RGB in
    // separate planes goes to libtiff's renderer instead, while RGB with a fourth sample is
    // refused.
    if (sampled && samples == channels && (planar == PLANARCONFIG_CONTIG || samples == 1)) {
        page.format = {bits, channels};
    } else {
        char message[1024] = {};
        if (sampled && samples != channels)
            throw CodecMessages::tiffNotSupported(CodecMessages::tr("%1 samples per pixel").arg(samples));
        // The renderer delivers 8 bits per channel, so 16-bit pictures are refused here instead of
        // losing precision.
        if (bits != 8 || !TIFFRGBAImageOK(tif, message))
            throw CodecMessages::tiffNotSupported(CodecMessages::tr("colour space %1 at %2 bits").arg(photometric).arg(bits));
        page.rendered = true;
        page.format = {8, 3};
    }
    page.tileBytes = TIFFTileSize(tif);
    page.tileRowBytes = TIFFTileRowSize(tif);
    if (page.tileBytes <= 0 || page.tileRowBytes <= 0)
        throw CodecMessages::tiffNotValid();
    // Separate planes store a tile for each sample: 4 x 3 tiles with 3 samples need 36 entries.
    // The check against libtiff's own 32-bit count also makes the later cast to uint32_t lossless.
    const uint32_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const uint64_t declared = uint64_t(tiles) * planes;
    if (declared > TIFFNumberOfTiles(tif))
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the file lists fewer tiles than the picture needs"));
    // The stored size of a compressed tile cannot be foretold, so 0 switches the minimum off for
    // it.
    const uint64_t rawBytes = compression == COMPRESSION_NONE ? uint64_t(TIFFTileSize(tif)) : 0;
    if (!tilesWithinFile(tif, uint32_t(declared), fileSize, rawBytes))
        throw CodecMessages::tiffNotValid(CodecMessages::tr("the file ends before the picture does"));
    return page;
}

bool isReducedPage(TIFF *tif)
{
    uint32_t kind = 0;
    return TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &kind) && (kind & FILETYPE_REDUCEDIMAGE);
}

QImage allocateTile(const QRect &r, QImage::Format format)
{
    QImage tile(r.size(), format);
    if (tile.isNull())
        throw AppError::outOfMemory();
    return tile;
}

template<typename T>
std::vector<T> buffer(size_t count)
{
    try {
        // Holds at least one element, so data() can be used even for a count of 0.
        return std::vector<T>(std::max<size_t>(count, 1));
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
}

} // namespace

struct TiledTiffPicture::State {
    std::unique_ptr<QIODevice> device;
    DeviceHandle handle;
    TIFF *tif = nullptr;
    std::vector<LevelPage> pages;
    // Offset of the directory libtiff has current, or 0 for unknown. The file header lies at 0, so
    // no directory can.
    toff_t current = 0;
    std::mutex mutex;

    ~State()
    {
        // Runs before the members are destroyed, so libtiff can still reach the handle and the
        // device while it closes.
        if (tif)
            TIFFClose(tif);
    }

    // Makes the directory of level the current one.
    void enter(const LevelPage &page)
    {
        if (current == page.directory)
            return;
        // Forgotten first: if the switch fails, the next call must not take the shortcut above
        // with a half-read directory.
        current = 0;
        if (!TIFFSetSubDirectory(tif, page.directory))
            failReading(handle);
        // Reading a directory sets the colour mode back to its default, so it is set again after a
        // switch.
        if (page.ycbcrJpeg)
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        current = page.directory;
    }
};

std::unique_ptr<TiledTiffPicture> TiledTiffPicture::open(std::unique_ptr<QIODevice> device)
{
    // libtiff keeps the address of the handle inside State, so State lives on the heap and stays
    // in place when its pointer moves into the picture. If a check below throws, its destructor
    // closes the file.
    auto state = std::make_unique<State>();
    state->device = std::move(device);
    state->handle.device = state->device.get();
    DeviceHandle &handle = state->handle;
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw AppError::outOfMemory();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), noteError, &handle);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, &handle);
    state->tif = TIFFClientOpenExt("picture", "rm", &handle, readDevice, refuseWrite, seekDevice, closeDevice,
                                   deviceSize, noMapping, noUnmapping, options.get());
    if (!state->tif)
        failReading(handle);
    TIFF *tif = state->tif;
    const uint64_t fileSize = uint64_t(std::max<qint64>(0, state->device->size()));

    state->pages.push_back(describeLevel(tif, fileSize));
    // The smaller levels: the first page's SubIFDs, then the further pages marked as reduced.
    std::vector<toff_t> candidates;
    {
        uint16_t count = 0;
        toff_t *offsets = nullptr;
        // The offsets belong to libtiff's current directory, so they are copied before
        // TIFFReadDirectory() replaces it.
        if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
            candidates.assign(offsets, offsets + std::min<int>(count, MostLevels));
    }
    // Starts at 1 because the first page is described already. The walk stops at the end of the
    // chain and also at a directory that cannot be read.
    for (int page = 1; page < MostPages && TIFFReadDirectory(tif); ++page)
        if (isReducedPage(tif) && TIFFIsTiled(tif))
            candidates.push_back(TIFFCurrentDirOffset(tif));
    // A device error ends the opening, but other complaints from the walk are cleared below, so a
    // damaged later page does not keep the picture from opening.
    if (handle.readFailed)
        failReading(handle);
    handle.clear();
    // SubIFDs stand first, so the cut falls on the end of the list: of 10 SubIFDs and 60 pages,
    // the last 6 pages go.
    if (int(candidates.size()) > MostLevels)
        candidates.resize(MostLevels);

    const PictureLevel full = state->pages.front().level;
    for (const toff_t offset : candidates) {
        if (!TIFFSetSubDirectory(tif, offset))
            failReading(handle);
        LevelPage page = describeLevel(tif, fileSize);
        const PictureLevel &before = state->pages.back().level;
        // Neither side may grow and at least one must shrink. After 1000 x 800, a level of 1000 x
        // 400 is taken, while 1000 x 800 and 500 x 900 are refused.
        if (page.level.width > before.width || page.level.height > before.height ||
            (page.level.width == before.width && page.level.height == before.height))
            throw CodecMessages::tiffNotValid(CodecMessages::tr("a reduced level of %1 x %2 pixels is not smaller than the level before it")
                                                  .arg(page.level.width)
                                                  .arg(page.level.height));
        // readTile() converts by the one format kept for the whole picture, so the levels have to
        // agree on it.
        if (!(page.format == state->pages.front().format))
            throw CodecMessages::tiffNotValid(CodecMessages::tr("a reduced level has other samples than the full picture"));
        // Taken from the widths alone: 40000 over 10000 pixels gives 4.0.
        page.level.downsample = double(full.width) / page.level.width;
        state->pages.push_back(page);
    }
    // libtiff may now stand at any level's directory; 0 makes the first enter() select one
    // explicitly.
    state->current = 0;

    auto picture = std::unique_ptr<TiledTiffPicture>(new TiledTiffPicture(std::move(state)));
    return picture;
}

TiledTiffPicture::TiledTiffPicture(std::unique_ptr<State> state) : d(std::move(state))
{
    // Same order as the pages, so one level number serves both lists in readTile().
    for (const LevelPage &page : d->pages)
        m_levels.push_back(page.level);
    m_format = d->pages.front().format;
}

TiledTiffPicture::~TiledTiffPicture() = default;

QImage TiledTiffPicture::readTile(int level, int column, int row) const
{
    if (level < 0 || level >= levelCount())
        throw std::out_of_range("no such level");
    // The pages do not change after open(), so they are read before the lock is taken.
    const LevelPage &page = d->pages[size_t(level)];
    const QRect r = page.level.tileRect(column, row);
    if (r.isEmpty())
        throw std::out_of_range("no such tile");
    const std::lock_guard lock(d->mutex);
    // An error left from an earlier tile would fail this one, since libraryFailed counts below
    // even when libtiff returns success.
    d->handle.clear();
    d->enter(page);
    TIFF *tif = d->tif;
    const uint32_t x = uint32_t(r.x()), y = uint32_t(r.y());
    QImage out = allocateTile(r, m_format.imageFormat());
    const size_t w = size_t(r.width());

    if (page.rendered) {
        const size_t tw = size_t(page.level.tileWidth), th = size_t(page.level.tileHeight);
        std::vector<uint32_t> raster = buffer<uint32_t>(tw * th);
        if (!TIFFReadRGBATile(tif, x, y, raster.data()) || d->handle.libraryFailed)
            failReading(d->handle);
        // libtiff puts the tile's top row last.
        for (int i = 0; i < r.height(); ++i) {
            // In a tile 256 rows high, picture row 0 comes from raster row 255 and row 1 from row
            // 254.
            const uint32_t *from = raster.data() + (th - 1 - size_t(i)) * tw;
            uchar *to = out.scanLine(i);
            for (size_t c = 0; c < w; ++c) {
                to[3 * c] = uchar(TIFFGetR(from[c]));
                to[3 * c + 1] = uchar(TIFFGetG(from[c]));
                to[3 * c + 2] = uchar(TIFFGetB(from[c]));
            }
        }
        return out;
    }

    std::vector<uint8_t> raw = buffer<uint8_t>(size_t(page.tileBytes));
    // Sample 0 is enough, as pictures with several planes took the rendered path above.
    const uint32_t index = TIFFComputeTile(tif, x, y, 0, 0);
    if (TIFFReadEncodedTile(tif, index, raw.data(), page.tileBytes) < 0 || d->handle.libraryFailed)
        failReading(d->handle);
    for (int i = 0; i < r.height(); ++i) {
        // Steps by the stored tile's row length but copies only w pixels. For a rectangle 232
        // pixels wide in 256-pixel tiles of 8-bit RGB, rows lie 768 bytes apart and 696 are
        // copied.
        const uint8_t *from = raw.data() + size_t(i) * size_t(page.tileRowBytes);
        uchar *to = out.scanLine(i);
        if (m_format.bitsPerSample == 8) {
            if (m_format.channels == 3) {
                std::memcpy(to, from, w * 3);
            } else {
                // 8-bit grey is spread over three equal bytes, so a sample of 90 becomes 90, 90,
                // 90.
                for (size_t c = 0; c < w; ++c)
                    to[3 * c] = to[3 * c + 1] = to[3 * c + 2] = from[c];
            }
        } else if (m_format.channels == 1) {
            std::memcpy(to, from, w * 2);
        } else {
            auto *to16 = reinterpret_cast<uint16_t *>(to);
            for (size_t c = 0; c < w; ++c) {
                uint16_t v[3];
                // Three samples take 6 bytes in the file's row and four take 8 in the image, the
                // last being filler. Pixel 2 is read from byte 12 and written from to16[8] on.
                // memcpy needs no alignment of the source.
                std::memcpy(v, from + 6 * c, 6);
                to16[4 * c] = v[0];
                to16[4 * c + 1] = v[1];
                to16[4 * c + 2] = v[2];
                to16[4 * c + 3] = 0xFFFF;
            }
        }
    }
    return out;
}

} // namespace spotra
