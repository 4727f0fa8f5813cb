#include "codecs/jpeg_codec.h"
#include "core/app_error.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void leaveOnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// A growing malloc buffer for the compressed stream. jpeg_mem_dest would do, but after it has
// grown its buffer once, the pointer it hands back is stale until compression finishes, so a
// failure half-way could neither free the live buffer nor safely free the stale one.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET *data;
    size_t capacity;
};

constexpr size_t InitialCapacity = 64 * 1024;

void initDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    dest->pub.next_output_byte = dest->data;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean growDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    // libjpeg calls this only with the whole buffer full, whatever free_in_buffer says.
    const size_t used = dest->capacity;
    const size_t capacity = dest->capacity * 2;
    auto *grown = static_cast<JOCTET *>(std::realloc(dest->data, capacity));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
    dest->data = grown;
    dest->capacity = capacity;
    dest->pub.next_output_byte = grown + used;
    dest->pub.free_in_buffer = capacity - used;
    return TRUE;
}

void termDestination(j_compress_ptr) {}

// Hands out the picture's rows as packed R, G, B bytes.
struct RowSource {
    const uchar *bits;
    qsizetype bytesPerLine;
    int width;
    bool packedRgb; // Format_RGB888 rows go to libjpeg as they are
    JSAMPLE *buffer; // one converted row otherwise (32-bit pixels)
};

JSAMPROW rgbRow(const RowSource &src, int y)
{
    const uchar *line = src.bits + src.bytesPerLine * y;
    if (src.packedRgb)
        return const_cast<JSAMPROW>(line); // libjpeg only reads its input rows
    const QRgb *px = reinterpret_cast<const QRgb *>(line);
    JSAMPLE *out = src.buffer;
    for (int x = 0; x < src.width; ++x, out += 3) {
        out[0] = JSAMPLE(qRed(px[x]));
        out[1] = JSAMPLE(qGreen(px[x]));
        out[2] = JSAMPLE(qBlue(px[x]));
    }
    return src.buffer;
}

void applySettings(jpeg_compress_struct &cinfo, int width, int height)
{
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    cinfo.scan_info = nullptr; // one sequential scan
    cinfo.num_scans = 0;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.write_Adobe_marker = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.smoothing_factor = 0;
}

// All libjpeg work. Nothing here has a destructor, so the longjmp of the error manager skips
// no C++ cleanup. Returns 0, or libjpeg's message number of the fatal error. On success
// dest->data holds *size bytes; the caller frees dest->data on every path.
int compress(const RowSource &src, int height, MemoryDestination *dest, size_t *size)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = leaveOnError;
    err.pub.output_message = ignoreMessage;
    if (setjmp(err.jump)) {
        const int code = err.pub.msg_code;
        jpeg_destroy_compress(&cinfo);
        return code != 0 ? code : -1;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest->pub;
    applySettings(cinfo, src.width, height);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rgbRow(src, int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    *size = dest->capacity - dest->pub.free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    return 0;
}

} // namespace

QByteArray encodeJpeg(const QImage &image)
{
    QImage picture = image;
    const QImage::Format f = picture.format();
    if (f != QImage::Format_RGB888 && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32) {
        picture = picture.convertToFormat(QImage::Format_RGB888);
        if (picture.isNull() && !image.isNull())
            throw AppError::outOfMemory();
    }
    const bool packed = picture.format() == QImage::Format_RGB888;

    MemoryDestination dest;
    std::memset(&dest, 0, sizeof dest);
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = growDestination;
    dest.pub.term_destination = termDestination;
    dest.capacity = InitialCapacity;
    dest.data = static_cast<JOCTET *>(std::malloc(dest.capacity));
    JSAMPLE *rowBuffer = packed ? nullptr : static_cast<JSAMPLE *>(std::malloc(size_t(picture.width()) * 3 + 1));
    if (!dest.data || (!packed && !rowBuffer)) {
        std::free(dest.data);
        std::free(rowBuffer);
        throw AppError::outOfMemory();
    }

    const RowSource src{picture.constBits(), picture.bytesPerLine(), picture.width(), packed, rowBuffer};
    size_t size = 0;
    const int code = compress(src, picture.height(), &dest, &size);
    std::free(rowBuffer);

    QByteArray bytes;
    if (code == 0) {
        try {
            bytes = QByteArray(reinterpret_cast<const char *>(dest.data), qsizetype(size));
        } catch (const std::bad_alloc &) {
            std::free(dest.data);
            throw AppError::outOfMemory();
        }
    }
    std::free(dest.data);
    if (code != 0)
        throw AppError::jpegError(code);
    return bytes;
}
