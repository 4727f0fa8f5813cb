/*
 * Encodes a whole picture as JPEG through direct libjpeg calls and as BMP field by field, for
 * byte-by-byte comparison with saved files. The JPEG side depends on the library's order of calls:
 * defaults, then overrides, then start, rows and finish. The BMP side appends its header numbers
 * through putLe and then the pixel rows.
 */
#include "support/reference_files.h"

#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>

#include <jpeglib.h>

namespace spotra {

QByteArray referenceJpeg(const QImage &rgb888)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *data = nullptr;
    unsigned long size = 0;
    // The library allocates the output itself; data and size are final only after
    // jpeg_finish_compress, and the buffer is then the caller's to free.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(rgb888.width());
    cinfo.image_height = JDIMENSION(rgb888.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    // This call sets the sampling factors of the components too, so the explicit factors must come
    // after it.
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.optimize_coding = FALSE;
    cinfo.write_JFIF_header = TRUE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb888.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The array copies the bytes, so the library's buffer can be freed straight after.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::free(data);
    return bytes;
}

namespace {

void putLe(QByteArray &bytes, quint32 value, int count)
{
    // Bytes past the fourth are written as 0 without shifting, since shifting a 32-bit value by 32
    // or more is undefined; the 16-byte run of zero fields relies on this.
    for (int i = 0; i < count; ++i)
        bytes.append(char(i < 4 ? (value >> (8 * i)) & 0xFF : 0));
}

} // namespace

QByteArray referenceBmp24(const QImage &picture)
{
    const int w = picture.width(), h = picture.height();
    // Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16 with one
    // byte of padding.
    const int rowLength = (3 * w + 3) / 4 * 4;
    const quint32 dataSize = quint32(rowLength) * quint32(h);
    QByteArray bytes("BM");
    putLe(bytes, 54 + dataSize, 4);
    putLe(bytes, 0, 4);
    putLe(bytes, 54, 4);
    putLe(bytes, 40, 4);
    putLe(bytes, quint32(w), 4);
    putLe(bytes, quint32(h), 4);
    putLe(bytes, 1, 2);
    putLe(bytes, 24, 2);
    putLe(bytes, 0, 4);
    putLe(bytes, dataSize, 4);
    putLe(bytes, 0, 16);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = picture.pixel(x, y);
            bytes.append(char(qBlue(c)));
            bytes.append(char(qGreen(c)));
            bytes.append(char(qRed(c)));
        }
        bytes.append(QByteArray(rowLength - 3 * w, '\0'));
    }
    return bytes;
}

} // namespace spotra
