/*
 * Tests tiled reading of pictures and the cache that sits on top of it. Fixtures are made in two
 * ways: libtiff writes pyramids from seeded patterns into a temporary directory, and small TIFFs
 * are put together byte by byte so that single tags can lie. A pyramid is opened as a tiled
 * picture, its tiles are stitched back into a whole level, and the result is compared with the
 * source pattern or with the program's whole decode. Broken files must instead raise an AppError
 * whose message names the trouble. The cache tests set budgets of a few tiles, so that tiles are
 * dropped and read again.
 */
#include "codecs/tile_cache.h"
#include "codecs/tiff_codec.h"
#include "codecs/tiled_picture.h"
#include "codecs/tiled_tiff.h"
#include "core/app_error.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include <tiffio.h>

using namespace spotra;

namespace {

// The writer treats only SubIfds specially. OneLevel and ReducedPages take the same path, and
// differ just in how many pictures are handed to it.
enum class Layout { OneLevel, ReducedPages, SubIfds };

// A fixture pyramid: its full-resolution size, samples, tiles, compression and how its smaller
// levels are stored.
struct PyramidSpec {
    // The tests fill this struct by position, so the order of the fields must not change without
    // changing those initialisers too.
    int width = 0, height = 0;
    int bits = 8, channels = 3;
    // Used for both tile width and tile length. TIFF wants multiples of 16 here, and libtiff holds
    // its writers to that.
    int tile = 64;
    uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
    Layout layout = Layout::OneLevel;
    // Counts the full-resolution picture too, so 1 means no smaller levels. Only pyramidPictures
    // reads it; the writer goes by the number of pictures it is given.
    int levels = 1;
    bool bigTiff = false;
    int photometric = -1; // -1: grey or RGB (YCbCr for JPEG colour)
};

// Samples with edges, gradients and noise, in SamplePicture's formats.
QImage patternPicture(int width, int height, int bits, int channels, unsigned seed)
{
    const TileSampleFormat format{bits, channels};
    QImage out(width, height, format.imageFormat());
    // The standard fixes the output of mt19937, so one seed gives the same picture on each run and
    // platform.
    std::mt19937 noise(seed);
    for (int y = 0; y < height; ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // A slope of 7 per column and 3 per row, a checkerboard of 9 x 5 cells that adds 90,
            // and noise from 0 to 22. At x = 9, y = 0 that is 63 + 90 = 153 plus noise. Sums over
            // 255 wrap when stored, which makes the sharp edges.
            const unsigned base = unsigned(x * 7 + y * 3 + ((x / 9 + y / 5) % 2) * 90) + noise() % 23;
            for (int c = 0; c < channels; ++c) {
                const unsigned v = base + unsigned(c) * 61;
                if (bits == 8) {
                    // 8-bit grey is held as three equal bytes a pixel, so one channel fills k = 0
                    // to 2. With colour the loop runs once, for byte c alone.
                    for (int k = (channels == 1 ? 0 : c); k < (channels == 1 ? 3 : c + 1); ++k)
                        row[3 * x + k] = uchar(v & 0xff);
                } else {
                    auto *row16 = reinterpret_cast<uint16_t *>(row);
                    // Multiplying by 257 spreads 0 to 255 over the full 16 bits (255 becomes
                    // 65535), and larger values wrap at the mask. The extra noise makes the low
                    // byte differ from the high one, so a reader that kept just 8 bits would be
                    // noticed.
                    const uint16_t wide = uint16_t((v * 257u + noise() % 7) & 0xffff);
                    if (channels == 1) {
                        row16[x] = wide;
                    } else {
                        row16[4 * x + c] = wide;
                        // Colour of 16 bits takes four values a pixel. The fourth is no channel of
                        // the pattern, but image comparison may look at it, so it gets the opaque
                        // value.
                        row16[4 * x + 3] = 0xffff;
                    }
                }
            }
        }
    }
    return out;
}

// Writes samples as the current page of out, tiled: the samples as the file holds them.
void writeTiledPage(TIFF *out, const QImage &samples, const PyramidSpec &spec, bool reduced, uint16_t subIfds = 0)
{
    const int w = samples.width(), h = samples.height();
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(spec.bits));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spec.channels));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_TILEWIDTH, uint32_t(spec.tile));
    TIFFSetField(out, TIFFTAG_TILELENGTH, uint32_t(spec.tile));
    TIFFSetField(out, TIFFTAG_COMPRESSION, spec.compression);
    if (reduced)
        TIFFSetField(out, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    // A SubIFD tag with n offsets makes libtiff store the next n directories written as children
    // of this page and fill in their offsets itself. The zeros only hold the places, so the
    // smaller levels must be written straight after this page.
    if (subIfds > 0) {
        std::vector<toff_t> zeros(subIfds, 0);
        TIFFSetField(out, TIFFTAG_SUBIFD, subIfds, zeros.data());
    }
    if (spec.compression == COMPRESSION_JPEG && spec.channels == 3) {
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // Lets the caller hand over RGB while the codec converts to YCbCr for the file. libtiff
        // knows the JPEG tags only once the compression is set, so this has to stay below that
        // call.
        TIFFSetField(out, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else if (spec.photometric >= 0) {
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, spec.photometric);
    } else {
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, spec.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    }
    if (spec.compression == COMPRESSION_JPEG)
        TIFFSetField(out, TIFFTAG_JPEGQUALITY, 90);
    const int bytesPerSample = spec.bits / 8;
    const size_t tileRow = size_t(spec.tile) * spec.channels * bytesPerSample;
    std::vector<uint8_t> tile(tileRow * spec.tile);
    for (int ty = 0; ty < h; ty += spec.tile)
        for (int tx = 0; tx < w; tx += spec.tile) {
            // The buffer serves all tiles of the page, so it is cleared each time. Edge tiles are
            // stored at full size: a 100 pixel wide picture in 32 pixel tiles has 4 real columns
            // in its last tile and 28 of zeros.
            std::fill(tile.begin(), tile.end(), 0);
            for (int y = ty; y < std::min(h, ty + spec.tile); ++y) {
                const uchar *from = samples.constScanLine(y);
                uint8_t *to = tile.data() + size_t(y - ty) * tileRow;
                for (int x = tx; x < std::min(w, tx + spec.tile); ++x) {
                    uint8_t *px = to + size_t(x - tx) * spec.channels * bytesPerSample;
                    if (spec.bits == 8) {
                        // Goes from the picture's three bytes a pixel to the file's packed
                        // channels. For grey, c is only 0 and the first of the three equal bytes
                        // is taken.
                        for (int c = 0; c < spec.channels; ++c)
                            px[c] = from[3 * x + c];
                    } else {
                        const auto *from16 = reinterpret_cast<const uint16_t *>(from);
                        for (int c = 0; c < spec.channels; ++c) {
                            // Grey is packed in memory too, while colour steps over the fourth
                            // value, which is not written to the file.
                            const uint16_t v = spec.channels == 1 ? from16[x] : from16[4 * x + c];
                            std::memcpy(px + 2 * c, &v, 2);
                        }
                    }
                }
            }
            // libtiff takes pixel coordinates here, not tile numbers, and returns -1 on failure.
            QVERIFY(TIFFWriteTile(out, tile.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0);
        }
    // Ends this page. Tags set after this call belong to the next directory, which is why each
    // page sets all its tags afresh.
    QVERIFY(TIFFWriteDirectory(out));
}

// Writes the pyramid of the pictures given, the first the full one, as spec lays it out.
void writePyramid(const QString &path, const std::vector<QImage> &levels, const PyramidSpec &spec)
{
    // Mode "w8" asks libtiff for a BigTIFF with 64-bit offsets, "w" for a classic file.
    TIFF *out = TIFFOpen(QFile::encodeName(path).constData(), spec.bigTiff ? "w8" : "w");
    QVERIFY(out);
    const bool sub = spec.layout == Layout::SubIfds;
    // The full picture must come first: it is the page that carries the SubIFD offsets, and the
    // one a reader meets first. With one picture the count is 0 and no SubIFD tag is written.
    writeTiledPage(out, levels[0], spec, false, sub ? uint16_t(levels.size() - 1) : 0);
    for (size_t i = 1; i < levels.size(); ++i)
        writeTiledPage(out, levels[i], spec, true);
    TIFFClose(out);
}

// Halves a picture by the top-left pixel of every two by two: the smaller levels need only be
// other pictures.
QImage halved(const QImage &samples)
{
    // Rounds up, so an odd size keeps its last row and column: 257 becomes 129, and the last
    // column reads source column 2 * 128 = 256, still inside.
    QImage out((samples.width() + 1) / 2, (samples.height() + 1) / 2, samples.format());
    const int pixelBytes = samples.depth() / 8;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            std::memcpy(out.scanLine(y) + x * pixelBytes, samples.constScanLine(2 * y) + 2 * x * pixelBytes, size_t(pixelBytes));
    return out;
}

// Each level is halved from the one before, so 300 x 190 with three levels gives 150 x 95 and 75 x
// 48. The fixed seed lets a test compare against these pictures after writing them.
std::vector<QImage> pyramidPictures(const PyramidSpec &spec)
{
    std::vector<QImage> levels{patternPicture(spec.width, spec.height, spec.bits, spec.channels, 7)};
    for (int i = 1; i < spec.levels; ++i)
        levels.push_back(halved(levels.back()));
    return levels;
}

// The whole level put together from its tiles, read from the first to the last or the other way.
QImage stitched(const TiledPicture &picture, int level, const std::function<QImage(int, int)> &tileAt,
                bool lastFirst = false)
{
    const PictureLevel &l = picture.level(level);
    QImage whole(l.width, l.height, picture.sampleFormat().imageFormat());
    // A new QImage holds uninitialised memory. The fill gives pixels that no tile covers a fixed
    // value, so a gap shows up the same way on each run.
    whole.fill(Qt::black);
    const int pixelBytes = whole.depth() / 8;
    for (int i = 0; i < l.rows() * l.columns(); ++i) {
        // Tiles are numbered row by row: with 4 columns, number 6 is row 1, column 2. Going
        // backwards only mirrors the number, so both directions visit the same tiles.
        const int at = lastFirst ? l.rows() * l.columns() - 1 - i : i;
        const int row = at / l.columns(), column = at % l.columns();
        const QImage tile = tileAt(column, row);
        const QRect r = l.tileRect(column, row);
        // Tiles at the right and bottom edges must come back cut to the picture, not padded. A
        // wrong size or format, or a null tile, gives a null picture, which then fails the
        // caller's comparison. The check also keeps the copy below inside both images.
        if (tile.size() != r.size() || tile.format() != whole.format())
            return {};
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(whole.scanLine(r.y() + y) + size_t(r.x()) * pixelBytes, tile.constScanLine(y),
                        size_t(r.width()) * pixelBytes);
    }
    return whole;
}

QImage stitched(const TiledPicture &picture, int level)
{
    return stitched(picture, level, [&](int c, int r) { return picture.readTile(level, c, r); });
}

// The first page of a file, decoded whole by the program's TIFF reader.
QImage wholeDecode(const QString &path)
{
    // Gives a null picture when the file cannot be opened. Callers test for that first, so that
    // two null pictures do not pass as equal.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return decodeTiff(f).samples;
}

std::unique_ptr<TiledTiffPicture> openTiled(const QString &path)
{
    // The picture takes ownership of the open device and reads tiles from it later, so the device
    // cannot be a local of the caller. A fixture that will not open throws runtime_error rather
    // than AppError, so the tests that catch refusals do not mistake it for one.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open fixture");
    return TiledTiffPicture::open(std::move(file));
}

std::unique_ptr<TiledTiffPicture> openTiled(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // QBuffer ignores setData once it is open, so the bytes go in first.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return TiledTiffPicture::open(std::move(buffer));
}

// What opening the bytes says: empty when they open.
QString refusal(const QByteArray &bytes)
{
    // Only AppError counts as a refusal. Another exception passes through and fails the test.
    try {
        openTiled(bytes);
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

// A classic little-endian TIFF made by hand: one directory of LONG entries (several values go after
// the directory), and data after them. In values, Data + n stands for n bytes into data.
constexpr quint32 Data = 0x80000000u;
QByteArray handMadeTiff(std::vector<std::pair<quint16, std::vector<quint32>>> entries, const QByteArray &data)
{
    // TIFF wants directory entries in ascending tag order. Sorting here lets callers list them as
    // they like.
    std::sort(entries.begin(), entries.end());
    // The length is given because the header contains zero bytes, at which a plain C string would
    // end. It holds the byte order, the number 42 and the offset of the directory, 8.
    QByteArray out("II*\0\x08\0\0\0", 8);
    auto put32 = [](QByteArray &to, quint32 v) {
        for (int i = 0; i < 4; ++i)
            to.append(char(v >> (8 * i) & 0xff));
    };
    // Header 8, entry count 2, 12 for each entry, and 4 for the offset of the next directory. Ten
    // entries end at 134; two arrays of four values add 32, so the data starts at 166. All this
    // must be known before writing, as the entries hold absolute offsets.
    const quint32 directoryEnd = 8 + 2 + 12 * quint32(entries.size()) + 4;
    quint32 arrays = 0;
    for (const auto &e : entries)
        if (e.second.size() > 1)
            arrays += 4 * quint32(e.second.size());
    const quint32 dataStart = directoryEnd + arrays;
    // Numbers below Data are written as they are, so a test can also give a false absolute offset.
    // With data starting at 166, Data + 768 becomes 934.
    auto value = [&](quint32 v) { return v >= Data ? dataStart + (v - Data) : v; };
    QByteArray extra;
    out.append(char(entries.size())).append('\0');
    for (const auto &[tag, values] : entries) {
        out.append(char(tag & 0xff)).append(char(tag >> 8));
        // Type 4 is LONG. It is used even for tags that are usually SHORT, so that a single value
        // fills the four-byte field.
        out.append('\4').append('\0');
        put32(out, quint32(values.size()));
        if (values.size() == 1) {
            put32(out, value(values[0]));
        } else {
            // Arrays are collected in extra in the order of the entries, and its size so far is
            // the place of the next one. This holds only while extra comes straight after the
            // directory in the result.
            put32(out, directoryEnd + quint32(extra.size()));
            for (quint32 v : values)
                put32(extra, value(v));
        }
    }
    // No further directory follows.
    put32(out, 0);
    return out + extra + data;
}

// A 32 x 32 grey picture in four uncompressed 16 x 16 tiles, with the given tags replaced.
QByteArray handMadeTiled(std::vector<std::pair<quint16, std::vector<quint32>>> changed)
{
    std::vector<std::pair<quint16, std::vector<quint32>>> tags = {
        {256, {32}}, {257, {32}}, {258, {8}}, {259, {1}}, {262, {1}}, {277, {1}}, {322, {16}}, {323, {16}},
        {324, {Data, Data + 256, Data + 512, Data + 768}}, {325, {256, 256, 256, 256}}};
    // Only tags already in the list are replaced; a tag that is not there is passed over without a
    // word.
    for (const auto &c : changed)
        for (auto &t : tags)
            if (t.first == c.first)
                t.second = c.second;
    // Four tiles of 16 x 16 bytes, one after the other: 1024 in all. The bytes step by 5 and wrap
    // at 256.
    QByteArray data(1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 5);
    return handMadeTiff(tags, data);
}

// A picture whose tile reads are counted.
class CountingPicture : public TiledPicture {
public:
    explicit CountingPicture(const TiledPicture &inner) : m_inner(inner)
    {
        // The base class answers questions about levels and format from these members, so they are
        // copied to make the wrapper look like the picture inside.
        m_levels = inner.levels();
        m_format = inner.sampleFormat();
    }
    QImage readTile(int level, int column, int row) const override
    {
        ++reads;
        return m_inner.readTile(level, column, row);
    }
    // Mutable because readTile is const, atomic so that reads from several threads would be
    // counted right.
    mutable std::atomic<int> reads{0};

private:
    // Held by reference: the inner picture must outlive this one.
    const TiledPicture &m_inner;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in this order. A slot
// whose name ends in _data is not a test of its own but supplies the rows for the slot it is named
// after.
class TiledPictureTest : public QObject {
    Q_OBJECT

private slots:
    void wholePictureCutIntoTiles();
    void tiledTiffLevelsReadExactly_data();
    void tiledTiffLevelsReadExactly();
    void renderedPagesReadExactly();
    void lyingFilesRefused_data();
    void lyingFilesRefused();
    void levelsThatGrowRefused();
    void cacheOfTwoTilesGivesEveryPixel();
    void cacheLetsTheLeastRecentlyUsedGo();
    void cacheSharedByWorkerThreads();
};

void TiledPictureTest::wholePictureCutIntoTiles()
{
    // Sizes that leave part tiles and one that does not: 130 x 67 gives 5 x 3 tiles of 32, 64 x 64
    // exactly 2 x 2, and 33 x 100 gives 2 x 4 with a last column one pixel wide.
    for (const QImage &samples : {patternPicture(130, 67, 8, 3, 1), patternPicture(64, 64, 16, 1, 2),
                                  patternPicture(33, 100, 16, 3, 3)}) {
        const WholePicture picture(samples, 32);
        QCOMPARE(picture.levelCount(), 1);
        QCOMPARE(picture.level(0).columns(), (samples.width() + 31) / 32);
        QCOMPARE(picture.level(0).rows(), (samples.height() + 31) / 32);
        QCOMPARE(picture.sampleFormat().imageFormat(), samples.format());
        QCOMPARE(stitched(picture, 0), samples);
        // Columns count from 0, so the column count itself is the first one outside. Below, level
        // 1 is the first level that a single picture lacks.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, picture.readTile(0, picture.level(0).columns(), 0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, picture.readTile(1, 0, 0));
    }
}

void TiledPictureTest::tiledTiffLevelsReadExactly_data()
{
    // Names and types must match the QFETCH lines of the test, and each row gives its values in
    // this order. Compression and layout travel as int and are cast back there.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("tile");
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("bigTiff");
    const int pages = int(Layout::ReducedPages), subIfds = int(Layout::SubIfds), one = int(Layout::OneLevel);
    QTest::newRow("one level, uncompressed, 8-bit grey") << 100 << 70 << 8 << 1 << 32 << int(COMPRESSION_NONE) << one << 1 << false;
    QTest::newRow("reduced pages, Deflate, 8-bit RGB") << 300 << 190 << 8 << 3 << 64 << int(COMPRESSION_ADOBE_DEFLATE) << pages << 3 << false;
    // The sizes run 257 x 129, 129 x 65, 65 x 33 and 33 x 17, so the last level is smaller than
    // one 48 pixel tile.
    QTest::newRow("SubIFDs, LZW, 16-bit grey") << 257 << 129 << 16 << 1 << 48 << int(COMPRESSION_LZW) << subIfds << 4 << false;
    QTest::newRow("SubIFDs, BigTIFF, Deflate, 16-bit RGB") << 200 << 160 << 16 << 3 << 64 << int(COMPRESSION_ADOBE_DEFLATE) << subIfds << 3 << true;
    QTest::newRow("reduced pages, BigTIFF, JPEG, 8-bit RGB") << 333 << 250 << 8 << 3 << 128 << int(COMPRESSION_JPEG) << pages << 3 << true;
    QTest::newRow("SubIFDs, JPEG, 8-bit grey") << 160 << 96 << 8 << 1 << 32 << int(COMPRESSION_JPEG) << subIfds << 2 << false;
    QTest::newRow("one level, 16-bit grey uncompressed") << 90 << 90 << 16 << 1 << 16 << int(COMPRESSION_NONE) << one << 1 << false;
}

// Every level put together from its tiles is, sample for sample, the whole decode of the same page
// by the program's TIFF reader (the page written again as the first of a file of its own).
void TiledPictureTest::tiledTiffLevelsReadExactly()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, tile);
    QFETCH(int, compression);
    QFETCH(int, layout);
    QFETCH(int, levels);
    QFETCH(bool, bigTiff);
    const PyramidSpec spec{width, height, bits, channels, tile, uint16_t(compression), Layout(layout), levels, bigTiff};
    QTemporaryDir dir;
    const std::vector<QImage> pictures = pyramidPictures(spec);
    const QString path = dir.filePath(QStringLiteral("pyramid.tif"));
    writePyramid(path, pictures, spec);

    const auto picture = openTiled(path);
    QCOMPARE(picture->levelCount(), levels);
    QCOMPARE(picture->sampleFormat(), (TileSampleFormat{bits, channels}));
    // JPEG changes the samples, so those rows can only be held against another decode of the same
    // data. The others must also give back the pattern itself.
    const bool lossless = compression != COMPRESSION_JPEG;
    for (int i = 0; i < levels; ++i) {
        const PictureLevel &l = picture->level(i);
        QCOMPARE(l.width, pictures[size_t(i)].width());
        QCOMPARE(l.height, pictures[size_t(i)].height());
        QCOMPARE(l.tileWidth, tile);
        // The ratio of the real widths, not a power of two: 257 / 33 is about 7.79 where plain
        // halving would say 8.
        QCOMPARE(l.downsample, double(width) / l.width);
        // Same tiles and compression but a single page, since wholeDecode sees only the first page
        // of a file.
        PyramidSpec alone = spec;
        alone.layout = Layout::OneLevel;
        const QString single = dir.filePath(QStringLiteral("level%1.tif").arg(i));
        writePyramid(single, {pictures[size_t(i)]}, alone);
        const QImage reference = wholeDecode(single);
        QVERIFY(!reference.isNull());
        const QImage tiles = stitched(*picture, i);
        QCOMPARE(tiles.format(), reference.format());
        QVERIFY2(tiles == reference, qPrintable(QStringLiteral("level %1 differs").arg(i)));
        if (lossless)
            QVERIFY(tiles == pictures[size_t(i)]);
    }
    // Levels read out of order, the last first, come out the same.
    const QImage last = stitched(*picture, levels - 1);
    QCOMPARE(stitched(*picture, 0), wholeDecode(path));
    QCOMPARE(stitched(*picture, levels - 1), last);
}

// Pages whose samples libtiff renders (here white-is-zero grey, in uncompressed and LZW tiles) read
// the same as the program's whole decode of them.
void TiledPictureTest::renderedPagesReadExactly()
{
    QTemporaryDir dir;
    for (const uint16_t compression : {uint16_t(COMPRESSION_NONE), uint16_t(COMPRESSION_LZW)}) {
        PyramidSpec spec{150, 100, 8, 1, 32, compression, Layout::SubIfds, 2, false};
        spec.photometric = PHOTOMETRIC_MINISWHITE;
        const std::vector<QImage> pictures = pyramidPictures(spec);
        const QString path = dir.filePath(QStringLiteral("white-is-zero.tif"));
        writePyramid(path, pictures, spec);
        const auto picture = openTiled(path);
        QCOMPARE(picture->levelCount(), 2);
        // The file has one grey channel, yet the tiles come out as 8-bit RGB because these pages
        // are rendered.
        QCOMPARE(picture->sampleFormat(), (TileSampleFormat{8, 3}));
        for (int i = 0; i < 2; ++i) {
            PyramidSpec alone = spec;
            alone.layout = Layout::OneLevel;
            const QString single = dir.filePath(QStringLiteral("level%1.tif").arg(i));
            writePyramid(single, {pictures[size_t(i)]}, alone);
            const QImage reference = wholeDecode(single);
            QVERIFY(!reference.isNull());
            QVERIFY(stitched(*picture, i) == reference);
            // Guards against both readers being wrong in the same way: a stored 10 must show as
            // 245.
            QCOMPARE(reference.pixelColor(0, 0).red(), 255 - pictures[size_t(i)].pixelColor(0, 0).red());
        }
    }
}

void TiledPictureTest::lyingFilesRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    // The unchanged file has to open. This shows that the refusals below come from the changed tag
    // and not from the way the file is made.
    QTest::newRow("sound") << handMadeTiled({}) << QString();
    QTest::newRow("tile width 0") << handMadeTiled({{322, {0}}}) << QStringLiteral("TIFF image is not valid");
    QTest::newRow("tile length 0") << handMadeTiled({{323, {0}}}) << QStringLiteral("TIFF image is not valid");
    // 20 is not a multiple of 16. The next row uses 8192, which is one, so there it is the size
    // itself that is refused.
    QTest::newRow("tiles of 20 pixels") << handMadeTiled({{322, {20}}, {323, {20}}}) << QStringLiteral("20 x 20");
    QTest::newRow("tiles of 8192 pixels") << handMadeTiled({{322, {8192}}, {323, {8192}}}) << QStringLiteral("8192 x 8192");
    // 2^31 tiles of 16 x 16: 741455 x 741455 pixels.
    QTest::newRow("2^31 tiles") << handMadeTiled({{256, {741456}}, {257, {741456}}}) << QStringLiteral("TIFF image is not valid");
    QTest::newRow("over 1000000 pixels a side") << handMadeTiled({{256, {1000001}}}) << QStringLiteral("1000000");
    QTest::newRow("offset past the end") << handMadeTiled({{324, {Data, Data + 256, Data + 512, 1 << 20}}})
                                         << QStringLiteral("the file ends before the picture does");
    // The last tile starts at byte 768 of 1024, so 257 bytes run one past the end of the file.
    QTest::newRow("count past the end") << handMadeTiled({{325, {256, 256, 256, 257}}})
                                        << QStringLiteral("the file ends before the picture does");
    // Offsets and counts stay inside the file here, but a 16 x 16 tile of one byte a pixel needs
    // 256 bytes.
    QTest::newRow("uncompressed tile too short") << handMadeTiled({{325, {255, 255, 255, 255}}})
                                                 << QStringLiteral("the file ends before the picture does");
    // A consistent picture in one strip of 32 x 32 = 1024 bytes, refused only because it has no
    // tiles.
    QTest::newRow("strips") << handMadeTiff({{256, {32}}, {257, {32}}, {258, {8}}, {259, {1}}, {262, {1}}, {273, {Data}}, {277, {1}}, {278, {32}}, {279, {1024}}},
                                            QByteArray(1024, '\1'))
                            << QStringLiteral("strips");
    QTest::newRow("12 bits") << handMadeTiled({{258, {12}}}) << QStringLiteral("12 bits");
}

void TiledPictureTest::lyingFilesRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const QString message = refusal(bytes);
    if (says.isEmpty()) {
        QCOMPARE(message, QString());
        const auto picture = openTiled(bytes);
        QCOMPARE(picture->level(0).columns(), 2);
        // Tile (1, 1) is the fourth, at byte 768 of the data, where the value is 3840 & 0xff = 0.
        QCOMPARE(picture->readTile(0, 1, 1).pixelColor(0, 0).red(), (768 * 5) & 0xff);
        return;
    }
    // A file that opens gives an empty message, which contains none of the expected texts, so
    // wrongly accepting it fails here too.
    QVERIFY2(message.contains(says), qPrintable(message));
}

// A reduced level larger than the level before it.
void TiledPictureTest::levelsThatGrowRefused()
{
    QTemporaryDir dir;
    for (const Layout layout : {Layout::ReducedPages, Layout::SubIfds}) {
        PyramidSpec spec{128, 96, 8, 3, 32, COMPRESSION_ADOBE_DEFLATE, layout, 3, false};
        std::vector<QImage> pictures = pyramidPictures(spec);
        // The levels would be 128 x 96, 64 x 48 and 32 x 24. The new last one is as wide as level
        // 1, so only its height can give it away.
        pictures[2] = patternPicture(64, 96, 8, 3, 5); // taller than level 1
        const QString path = dir.filePath(QStringLiteral("grows.tif"));
        writePyramid(path, pictures, spec);
        QString message;
        try {
            openTiled(path);
        } catch (const AppError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("64 x 96")), qPrintable(message));
    }
}

// With room for two whole tiles only, reading a whole level (and reading it again, the other way
// round) still gives every pixel, while the cache never holds more bytes than its budget.
void TiledPictureTest::cacheOfTwoTilesGivesEveryPixel()
{
    QTemporaryDir dir;
    const PyramidSpec spec{250, 180, 16, 3, 64, COMPRESSION_ADOBE_DEFLATE, Layout::SubIfds, 2, false};
    const std::vector<QImage> pictures = pyramidPictures(spec);
    const QString path = dir.filePath(QStringLiteral("cached.tif"));
    writePyramid(path, pictures, spec);
    const auto picture = openTiled(path);
    // Tile (0, 0) is a full one: 64 x 64 pixels of 8 bytes, 32768 in all. Tiles at the edge are
    // smaller, 58 x 52 in the last corner, and would make the budget too tight.
    const qint64 tileBytes = picture->readTile(0, 0, 0).sizeInBytes();
    TileCache cache(*picture, 2 * tileBytes);
    QCOMPARE(cache.byteBudget(), 2 * tileBytes);
    for (int level = 0; level < picture->levelCount(); ++level) {
        const auto throughCache = [&](int c, int r) {
            const QImage t = cache.tile(level, c, r);
            // Checked after each tile, not only at the end. The null picture makes stitched give
            // up, and the comparison below then fails.
            if (cache.bytesInUse() > 2 * tileBytes)
                return QImage();
            return t;
        };
        const QImage forwards = stitched(*picture, level, throughCache);
        const QImage backwards = stitched(*picture, level, throughCache, true);
        QVERIFY(forwards == pictures[size_t(level)]);
        QVERIFY(backwards == pictures[size_t(level)]);
    }
    // Lowering the budget must drop tiles at once, not at the next read.
    cache.setByteBudget(0);
    QCOMPARE(cache.tileCount(), 0);
    QCOMPARE(cache.bytesInUse(), 0);
    QVERIFY(cache.tile(0, 1, 1) == picture->readTile(0, 1, 1)); // handed out, not kept
    QCOMPARE(cache.tileCount(), 0);
}

void TiledPictureTest::cacheLetsTheLeastRecentlyUsedGo()
{
    const WholePicture whole(patternPicture(64, 64, 8, 3, 9), 16);
    const CountingPicture picture(whole);
    // Room for exactly three tiles: 16 x 16 pixels of 3 bytes are 768 each, and rows of 48 bytes
    // need no padding.
    TileCache cache(picture, 3 * 16 * 16 * 3);
    cache.tile(0, 0, 0);
    cache.tile(0, 1, 0);
    cache.tile(0, 2, 0);
    QCOMPARE(picture.reads.load(), 3);
    cache.tile(0, 0, 0); // used again: now the newest
    QCOMPARE(picture.reads.load(), 3);
    cache.tile(0, 3, 0); // (1, 0) is the oldest and leaves
    QCOMPARE(picture.reads.load(), 4);
    // cached() only looks: it gives null for a tile not held and reads nothing. A look does count
    // as use, though, so the order of the next three lines matters. Without them (2, 0) would be
    // the oldest; after them it is (0, 0), which the smaller budget then drops.
    QVERIFY(cache.cached(0, 1, 0).isNull());
    QVERIFY(!cache.cached(0, 0, 0).isNull());
    QVERIFY(!cache.cached(0, 2, 0).isNull());
    QVERIFY(!cache.cached(0, 3, 0).isNull());
    cache.setByteBudget(2 * 16 * 16 * 3); // (0, 0) was looked at before (2, 0) and (3, 0): it leaves
    QVERIFY(cache.cached(0, 0, 0).isNull());
    QCOMPARE(cache.tileCount(), 2);
    QVERIFY(cache.tile(0, 1, 2) == whole.readTile(0, 1, 2));
    // One more than before, for (1, 2). The read it is compared with went to whole directly and is
    // not counted.
    QCOMPARE(picture.reads.load(), 5);
}

// Worker threads reading tiles of the same file through one small cache all get the right samples.
void TiledPictureTest::cacheSharedByWorkerThreads()
{
    QTemporaryDir dir;
    const PyramidSpec spec{400, 300, 8, 3, 32, COMPRESSION_ADOBE_DEFLATE, Layout::ReducedPages, 3, true};
    const std::vector<QImage> pictures = pyramidPictures(spec);
    const QString path = dir.filePath(QStringLiteral("shared.tif"));
    writePyramid(path, pictures, spec);
    const auto picture = openTiled(path);
    // Room for five tiles out of 130 + 35 + 12 = 177, so the workers keep pushing out each other's
    // tiles.
    TileCache cache(*picture, 5 * 32 * 32 * 3);
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            std::mt19937 pick(w);
            for (int i = 0; i < 400; ++i) {
                const int level = int(pick() % 3);
                const PictureLevel &l = picture->level(level);
                const int c = int(pick() % unsigned(l.columns())), r = int(pick() % unsigned(l.rows()));
                const QImage tile = cache.tile(level, c, r);
                // Mismatches are only counted here and judged after the join, since a failing
                // QCOMPARE would merely return from the lambda.
                if (tile != pictures[size_t(level)].copy(l.tileRect(c, r)))
                    ++wrong;
            }
        });
    // Joining comes before the count is read and before the cache and picture go away. Destroying
    // a thread that is still joinable would end the program.
    for (std::thread &t : workers)
        t.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(cache.bytesInUse() <= cache.byteBudget());
}

// Runs with a QCoreApplication, so no display is needed; QImage works without one. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TiledPictureTest)
#include "tiled_picture_test.moc"
