#include "codecs/png_codec.h"
#include "codecs/codec_messages.h"
#include "codecs/picture_limits.h"
#include "core/app_error.h"
#include "core/raster_memory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <png.h>

namespace spotra {

// libpng reports errors by longjmp to the setjmp of the call that failed. The functions that
// hold a setjmp keep only plain data across it; the rasters and the exceptions live in
// decodePng around them.

namespace {

// The most an ancillary chunk (text, a colour profile, ...) may declare; the chunks the picture
// does not need are skipped as they are read, never held. The picture data itself is read as it
// comes, whatever its chunks declare.
constexpr png_alloc_size_t MostChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 MostKeptChunks = 64;

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteSource *input = nullptr;
    bool readFailed = false;
    bool outOfMemory = false;
    bool endedEarly = false;
    char reason[160] = {}; // libpng's description of its first error
    size_t pos = 0, end = 0;
    png_byte buffer[64 * 1024];
};

void readData(png_structp png, png_bytep out, size_t length)
{
    auto *r = static_cast<Reader *>(png_get_io_ptr(png));
    while (length > 0) {
        if (r->pos == r->end) {
            const qint64 got = r->input->read(reinterpret_cast<char *>(r->buffer), sizeof r->buffer);
            if (got < 0)
                r->readFailed = true;
            if (got <= 0) {
                r->endedEarly = true;
                png_error(png, "no more data");
            }
            r->pos = 0;
            r->end = size_t(got);
        }
        const size_t n = std::min(length, r->end - r->pos);
        std::memcpy(out, r->buffer + r->pos, n);
        r->pos += n;
        out += n;
        length -= n;
    }
}

void onError(png_structp png, png_const_charp message)
{
    auto *r = static_cast<Reader *>(png_get_error_ptr(png));
    if (std::strstr(message, "memory"))
        r->outOfMemory = true;
    if (!r->reason[0])
        std::snprintf(r->reason, sizeof r->reason, "%s", message);
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// How the rows come out of libpng once its transformations are set.
struct RowForm {
    png_uint_32 width = 0, height = 0;
    int channels = 0; // 3 or 4 at 8 bits; 1, 2 or 4 at 16
    int depth = 8;
    bool interlaced = false;
    bool alpha = false; // the rows carry alpha (a filler is none)
    size_t rowBytes = 0;
    bool tooLarge = false;
    int storedBits = 0; // the bits of a pixel as the file stores it
};

// Reads the header and sets the transformations: every form to 8-bit RGB(A), 16-bit grey (with
// alpha) or 16-bit RGBA (a filler for no alpha), 16-bit samples in the host's order.
bool readHeader(Reader &r, RowForm &form)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, readData);
    png_set_user_limits(r.png, 0x7fffffffu, 0x7fffffffu);
    png_set_chunk_malloc_max(r.png, MostChunkBytes);
    png_set_chunk_cache_max(r.png, MostKeptChunks);
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0hIST\0pCAL\0sCAL\0bKGD\0tIME\0";
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof unused / 5));
    png_read_info(r.png, r.info);
    form.width = png_get_image_width(r.png, r.info);
    form.height = png_get_image_height(r.png, r.info);
    if (std::int64_t(form.width) * form.height > MaxPicturePixels) {
        form.tooLarge = true;
        return true;
    }
    const int colourType = png_get_color_type(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    form.storedBits = depth * png_get_channels(r.png, r.info); // before any transformation
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r.png);
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r.png);
    const bool grey = !(colourType & PNG_COLOR_MASK_COLOR);
    form.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    if (depth == 16) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_swap(r.png);
#endif
        if (!grey && !form.alpha)
            png_set_filler(r.png, 0xFFFF, PNG_FILLER_AFTER);
    } else if (grey) {
        png_set_gray_to_rgb(r.png);
    }
    // An interlaced file's passes come as they are, each a smaller picture, and are laid into
    // the raster pixel by pixel.
    form.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    png_read_update_info(r.png, r.info);
    form.channels = png_get_channels(r.png, r.info);
    form.depth = png_get_bit_depth(r.png, r.info);
    form.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

// Reads the next row (of the pass under way, for an interlaced file).
bool readRow(Reader &r, png_bytep row)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_row(r.png, row, nullptr);
    return true;
}

class ReaderGuard {
public:
    explicit ReaderGuard(Reader &r) : m_r(r) {}
    ~ReaderGuard() { png_destroy_read_struct(&m_r.png, m_r.info ? &m_r.info : nullptr, nullptr); }
    ReaderGuard(const ReaderGuard &) = delete;
    ReaderGuard &operator=(const ReaderGuard &) = delete;

private:
    Reader &m_r;
};

// Puts a pixel with alpha over white into a raster pixel: 8-bit RGBA into RGB888, 16-bit grey and
// alpha into Grayscale16, 16-bit RGBA into RGBX64.
inline void composePixel(const RowForm &form, const png_byte *in, uchar *out)
{
    if (form.depth == 8) {
        const unsigned a = in[3];
        for (int c = 0; c < 3; ++c)
            out[c] = uchar((in[c] * a + 255 * (255 - a) + 127) / 255);
        return;
    }
    auto *o = reinterpret_cast<uint16_t *>(out);
    const int colours = form.channels - 1;
    uint16_t s[4];
    std::memcpy(s, in, size_t(2 * form.channels));
    const uint64_t a = s[colours];
    for (int c = 0; c < colours; ++c)
        o[c] = uint16_t((s[c] * a + 65535 * (65535 - a) + 32767) / 65535);
    if (colours == 3)
        o[3] = 0xFFFF;
}

void composeRow(const RowForm &form, const png_byte *in, uchar *out, size_t inPixel, size_t outPixel)
{
    for (size_t x = 0; x < form.width; ++x, in += inPixel, out += outPixel)
        composePixel(form, in, out);
}

// Deflate makes at most 1032 bytes of one (a 258-byte match in two bits), so the data left in the
// file bound the pixels it can still fill. A picture larger than that cannot be whole: it is
// refused before its raster is reserved, so that a few hundred bytes never take gigabytes.
constexpr std::uint64_t MostInflatedPerByte = 1032;

bool dataCanFill(const Reader &r, const RowForm &form)
{
    const qint64 left = r.input->bytesLeft();
    if (left < 0)
        return true; // a source of unknown length: the rows tell
    const std::uint64_t bytes = std::uint64_t(left) + (r.end - r.pos);
    // The samples alone, without the filter byte each row has: a bound that holds for
    // interlaced files too.
    const std::uint64_t needed = (std::uint64_t(form.width) * form.height * std::uint64_t(form.storedBits) + 7) / 8;
    return needed <= bytes * MostInflatedPerByte;
}

[[noreturn]] void failEndingEarly()
{
    throw CodecMessages::pngNotValid(CodecMessages::tr("the file ends before the picture does"));
}

[[noreturn]] void fail(const Reader &r)
{
    if (r.readFailed)
        throw CodecMessages::streamRead();
    if (r.outOfMemory)
        throw AppError::outOfMemory();
    if (r.endedEarly)
        failEndingEarly();
    throw CodecMessages::pngNotValid(QString::fromLatin1(r.reason));
}

} // namespace

bool hasPngSignature(QByteArrayView head)
{
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    return head.size() >= 8 && head.first(8) == QByteArrayView(Signature, 8);
}

SamplePicture decodePng(ByteSource &input, ReadingNotes *notes)
{
    ReadingControl *const control = notes ? notes->control : nullptr;
    auto reader = std::make_unique<Reader>();
    Reader &r = *reader;
    r.input = &input;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, onError, onWarning);
    if (!r.png)
        throw AppError::outOfMemory();
    ReaderGuard guard(r);
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        throw AppError::outOfMemory();

    RowForm form;
    if (!readHeader(r, form))
        fail(r);
    if (form.tooLarge)
        throw AppError::outOfMemory();
    if (!dataCanFill(r, form))
        failEndingEarly();
    throwIfCancelled(control);
    const bool alpha = form.alpha;
    const QImage::Format format = form.depth == 8 ? QImage::Format_RGB888
                                  : form.channels <= 2 ? QImage::Format_Grayscale16 : QImage::Format_RGBX64;
    QImage out = allocateRaster(int(form.width), int(form.height), format);
    if (out.isNull())
        throw AppError::outOfMemory();
    const size_t rasterRow = size_t(form.width) * (form.depth == 8 ? 3 : form.channels <= 2 ? 2 : 8);
    const bool rowsAsExpected = alpha ? (form.depth == 8 ? form.channels == 4 : form.channels == 2 || form.channels == 4) &&
                                            form.rowBytes == size_t(form.width) * size_t(form.channels) * size_t(form.depth / 8)
                                      : form.rowBytes == rasterRow;
    if (!rowsAsExpected)
        throw CodecMessages::pngNotValid();

    // Rows without alpha go straight into the raster, rows with alpha through a row of their own,
    // as do the rows of an interlaced file's passes.
    const size_t inPixel = form.rowBytes / form.width;
    const size_t outPixel = rasterRow / form.width;
    std::vector<png_byte> row;
    try {
        if (alpha || form.interlaced)
            row.resize(form.rowBytes);
    } catch (const std::bad_alloc &) {
        throw AppError::outOfMemory();
    }
    // Progress and cancel are looked at a row at a time (of a pass, for an interlaced file).
    std::int64_t rowsDone = 0;
    std::int64_t rowsInAll = 0;
    if (form.interlaced) {
        for (int pass = 0; pass < 7; ++pass)
            if (PNG_PASS_COLS(form.width, pass) != 0)
                rowsInAll += PNG_PASS_ROWS(form.height, pass);
    } else {
        rowsInAll = form.height;
    }
    auto rowDone = [&] {
        throwIfCancelled(control);
        tellProgress(control, ++rowsDone, rowsInAll);
    };
    if (form.interlaced) {
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(form.width, pass);
            const png_uint_32 passRows = PNG_PASS_ROWS(form.height, pass);
            if (columns == 0 || passRows == 0)
                continue; // libpng skips an empty pass
            for (png_uint_32 passRow = 0; passRow < passRows; ++passRow) {
                rowDone();
                if (!readRow(r, row.data()))
                    fail(r);
                uchar *line = out.scanLine(int(PNG_ROW_FROM_PASS_ROW(passRow, pass)));
                const png_byte *in = row.data();
                for (png_uint_32 column = 0; column < columns; ++column, in += inPixel) {
                    uchar *pixel = line + size_t(PNG_COL_FROM_PASS_COL(column, pass)) * outPixel;
                    if (alpha)
                        composePixel(form, in, pixel);
                    else
                        std::memcpy(pixel, in, outPixel);
                }
            }
        }
    } else {
        for (png_uint_32 y = 0; y < form.height; ++y) {
            rowDone();
            if (!readRow(r, alpha ? row.data() : out.scanLine(int(y))))
                fail(r);
            if (alpha)
                composeRow(form, row.data(), out.scanLine(int(y)), inPixel, outPixel);
        }
    }
    // No png_read_end: what follows the last row cannot change the picture.
    return {out, 1};
}

} // namespace spotra
