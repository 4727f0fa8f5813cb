#pragma once

// The floor for each file step as a user sees it: what the codec's own command-line tools do with
// the same file or the same pixels, written as libjpeg-turbo calls.
//
// - djpegFloat: `djpeg -dct float -outfile /dev/null file.jpg`: the file read through stdio,
//   decoded with the floating-point IDCT (block smoothing and fancy upsampling are libjpeg's
//   defaults) into one reused row buffer, nothing kept.
// - cjpegFloat: `cjpeg -quality 90 -dct float` of pixels already in memory, written through stdio
//   into a file (2x2 chroma subsampling is the default).
// - writeBytes: the same number of bytes written from memory into a file on the same disk, the
//   floor for a BMP save. The benchmarks write it as a new file (the old one removed untimed),
//   once without a sync (the cheapest way there is for those bytes to reach the disk's cache) and
//   once with fsync() after it (the bytes on the disk, as a save leaves them).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio> // jpeglib.h needs FILE
#include <vector>

#include <unistd.h>

#include <jpeglib.h>

namespace spotra {

namespace bench {

inline void djpegFloat(const QString &path)
{
    std::FILE *in = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!in)
        return;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    std::vector<JSAMPLE> row(stride);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
}

inline void cjpegFloat(const QImage &rgb888, const QString &path)
{
    std::FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        return;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(rgb888.width());
    cinfo.image_height = JDIMENSION(rgb888.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb888.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

enum class Sync { No, ToDisk };

inline void writeBytes(const QByteArray &bytes, const QString &path, Sync sync = Sync::No)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
    file.flush();
    if (sync == Sync::ToDisk)
        ::fsync(file.handle());
}

} // namespace bench

} // namespace spotra
