/*
 * Encodes an RGB picture as PNG a band of rows at a time, so the whole picture need not be held
 * here. nextBand tells which rows are due, m_band is filled with them and writeBand sends them,
 * until the rectangle comes back empty; finish then ends the stream. libpng's output gathers in
 * the State's buffer and goes to the sink when that is full or at the finish. Errors inside libpng
 * come back as false, which the public methods turn into exceptions.
 */
#include "codecs/png_codec.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace spotra {

// As in the decoder, the functions holding a setjmp keep only plain data across it.

struct PngEncoder::State {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ByteSink *sink = nullptr;
    bool sinkFailed = false;
    bool headerWritten = false;
    size_t used = 0;
    char buffer[256 * 1024]; // libpng's many small writes go to the sink together
};

namespace {

using State = PngEncoder::State;

// A failed sink stays failed: later calls write nothing, drop what is buffered and return false.
bool drain(State &s)
{
    if (s.used > 0 && !s.sinkFailed && !s.sink->write(s.buffer, qsizetype(s.used)))
        s.sinkFailed = true;
    s.used = 0;
    return !s.sinkFailed;
}

void writeData(png_structp png, png_bytep data, size_t length)
{
    auto &s = *static_cast<State *>(png_get_io_ptr(png));
    while (length > 0) {
        // This runs inside libpng, so a failed write leaves by png_error, which ends at the setjmp
        // of the step under way.
        if (s.used == sizeof s.buffer && !drain(s))
            png_error(png, "write");
        const size_t n = std::min(length, sizeof s.buffer - s.used);
        std::memcpy(s.buffer + s.used, data, n);
        s.used += n;
        data += n;
        length -= n;
    }
}

void flushData(png_structp) {}
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

bool start(State &s, int width, int height)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_set_write_fn(s.png, &s, writeData, flushData);
    png_set_IHDR(s.png, s.info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_buffer_size(s.png, 256 * 1024);
    return true;
}

bool writeRows(State &s, png_bytepp rows, int count)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    // The header waits for the first band, since start runs before there is a sink.
    if (!s.headerWritten) {
        png_write_info(s.png, s.info);
        s.headerWritten = true;
    }
    png_write_rows(s.png, rows, png_uint_32(count));
    return true;
}

bool end(State &s)
{
    if (setjmp(png_jmpbuf(s.png)))
        return false;
    png_write_end(s.png, nullptr);
    return true;
}

// About 1 MiB of pixels a band.
int rowsPerBand(int width)
{
    const qsizetype rowBytes = std::max<qsizetype>(qsizetype(width) * 3, 1);
    // At width 4000 a row takes 12000 bytes, which gives 87 rows; the limit of 256 matches the row
    // pointers in writeBand.
    return int(std::clamp<qsizetype>((qsizetype(1) << 20) / rowBytes, 1, 256));
}

} // namespace

PngEncoder::PngEncoder(int width, int height) : d(new State), m_width(width), m_height(height)
{
    if (width <= 0 || height <= 0)
        throw AppError::outOfMemory();
    d->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, d.get(), onError, onWarning);
    if (d->png)
        d->info = png_create_info_struct(d->png);
    if (!d->png || !d->info || !start(*d, width, height)) {
        png_destroy_write_struct(&d->png, &d->info);
        throw AppError::outOfMemory();
    }
    m_band = QImage(width, std::min(rowsPerBand(width), height), QImage::Format_RGB888);
    if (m_band.isNull())
        throw AppError::outOfMemory();
}

PngEncoder::~PngEncoder()
{
    png_destroy_write_struct(&d->png, &d->info);
}

QRect PngEncoder::nextBand() const
{
    if (m_top >= m_height)
        return {};
    // The last band may be shorter: height 200 in bands of 87 gives 87, 87 and 26 rows.
    return QRect(0, m_top, m_width, std::min(m_band.height(), m_height - m_top));
}

void PngEncoder::writeBand(ByteSink &sink)
{
    const int count = nextBand().height();
    png_bytep rows[256];
    for (int i = 0; i < count; ++i)
        rows[i] = m_band.scanLine(i);
    d->sink = &sink;
    if (!writeRows(*d, rows, count) || d->sinkFailed)
        throw CodecMessages::streamWrite();
    m_top += count;
}

void PngEncoder::finish(ByteSink &sink)
{
    d->sink = &sink;
    // The end of the stream may still lie in the buffer, so drain has to follow.
    if (!end(*d) || !drain(*d))
        throw CodecMessages::streamWrite();
}

} // namespace spotra
