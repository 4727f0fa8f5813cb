#include "codecs/jpeg_codec.h"
#include "codecs/codec_messages.h"
#include "codecs/picture_limits.h"
#include "core/app_error.h"
#include "core/raster_memory.h"

#include <algorithm>
#include <memory>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace spotra {

// libjpeg reports fatal errors through error_exit, which here longjmps back into the function that
// made the call. Every libjpeg call therefore sits in a function that holds only plain data across
// its setjmp; the C++ side (the QImage, the exception) lives in decodeJpeg around them.

namespace {

// Progressive files keep every coefficient in memory; a header may claim far more than a real
// picture of our largest size needs.
constexpr long MaxDecoderMemory = 1L << 30;
// Each scan of a progressive file passes over the whole picture: a small file with thousands of
// empty scans would keep the decoder busy for hours. On large pictures even 500 scans take long,
// so scans times pixels is bounded too: 64 scans of our largest picture, far more than real
// files have (libjpeg's own progression has 10).
constexpr int MaxScans = 500;
constexpr std::int64_t MaxScanPixels = MaxPicturePixels * 64;
constexpr int MaxRowsPerCall = 16;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool tooManyScans; // our own limit ended the decode, not libjpeg
    bool sourceEnded;  // the data ran out before their end-of-image marker
    bool endsEarly;    // ... and coded data were still wanted: what they did not reach is grey
    ReadingControl *control; // told the progress; its cancel ends the decode
    bool cancelled;          // the control's cancel ended the decode
};

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
};

void errorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}

// Warnings (corrupt or truncated data) and trace messages do not stop the decode: the picture
// decodes as far as its data go. One case is noted: the data ran out (the source then hands on an
// end-of-image marker) and the entropy decoder, wanting more bits, met that marker. A file that
// lacks only its end-of-image marker gives the first warning without the second, and its picture
// is whole.
void noteMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (err->pub.msg_code == JWRN_JPEG_EOF)
        err->sourceEnded = true;
    else if (err->pub.msg_code == JWRN_HIT_MARKER && err->sourceEnded)
        err->endsEarly = true;
}
void ignoreOutput(j_common_ptr) {}

// libjpeg's progress monitor, called for every few rows of every pass: the limit of scans, the
// progress of the reading and its cancel.
void monitorProgress(j_common_ptr cinfo)
{
    const auto d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    const std::int64_t scans = d->input_scan_number;
    if (scans > MaxScans || scans * d->image_width * d->image_height > MaxScanPixels) {
        err->tooManyScans = true;
        cinfo->err->msg_code = JERR_BAD_PROGRESSION;
        cinfo->err->error_exit(cinfo);
    }
    if (!err->control)
        return;
    if (err->control->cancelled()) {
        err->cancelled = true;
        cinfo->err->error_exit(cinfo);
    }
    // The passes libjpeg counts (those of a progressive file's input, then the output), each
    // counted in its rows.
    const jpeg_progress_mgr *p = cinfo->progress;
    constexpr std::int64_t Scale = 1000;
    const std::int64_t passes = std::max(p->total_passes, 1);
    const std::int64_t within = p->pass_limit > 0 ? std::int64_t(p->pass_counter) * Scale / p->pass_limit : 0;
    err->control->setProgress(std::int64_t(p->completed_passes) * Scale + within, passes * Scale);
}

// The bytes of a file from a ByteSource, 64 KiB at a time, ending as libjpeg's own memory source
// ends: no bytes at all is JERR_INPUT_EMPTY, and data that stop early get an end-of-image marker
// (with a warning, ignored) so that what came decodes.
struct StreamSource {
    jpeg_source_mgr pub;
    ByteSource *input;
    bool started;
    bool readFailed;
    JOCTET buffer[64 * 1024];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    auto *src = reinterpret_cast<StreamSource *>(cinfo->src);
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    if (err->control && err->control->cancelled()) {
        err->cancelled = true;
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    const qint64 got = src->input->read(reinterpret_cast<char *>(src->buffer), sizeof src->buffer);
    if (got < 0) {
        src->readFailed = true;
        ERREXIT(cinfo, JERR_FILE_READ);
    }
    if (got == 0) {
        if (!src->started)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->pub.next_input_byte = endOfImage;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    src->started = true;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr *src = cinfo->src;
    if (count <= 0)
        return;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        fillInput(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

// Reads the header and fixes the output: full size, RGB (grey files too) or CMYK. The data come
// from memory (data, size) or, when stream is given, from it.
bool readHeader(Decoder &d, const uchar *data, std::size_t size, StreamSource *stream)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.mem->max_memory_to_use = MaxDecoderMemory;
    d.progress.progress_monitor = monitorProgress;
    d.cinfo.progress = &d.progress;
    if (stream) {
        stream->pub.init_source = initSource;
        stream->pub.fill_input_buffer = fillInput;
        stream->pub.skip_input_data = skipInput;
        stream->pub.resync_to_restart = jpeg_resync_to_restart;
        stream->pub.term_source = termSource;
        d.cinfo.src = &stream->pub;
    } else {
        jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    }
    jpeg_read_header(&d.cinfo, TRUE);

    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = 1;
    d.cinfo.dct_method = JDCT_FLOAT;
    d.cinfo.do_block_smoothing = TRUE;
    d.cinfo.do_fancy_upsampling = TRUE;
    d.cinfo.quantize_colors = FALSE;
    const bool cmyk = d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK;
    d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGB;
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// CMYK to RGB. Adobe's files store the inks inverted (255 = no ink), which is the common case.
void cmykToRgb(const JSAMPLE *in, uchar *out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = inverted ? in[3] : 255u - in[3];
        for (int i = 0; i < 3; ++i) {
            const unsigned c = inverted ? in[i] : 255u - in[i];
            out[i] = uchar((c * k + 127) / 255);
        }
    }
}

// Decodes the scan lines straight into the raster rows (CMYK through one row of its own).
bool readPixels(Decoder &d, uchar *bits, qsizetype bytesPerLine)
{
    if (setjmp(d.err.jump))
        return false;
    jpeg_start_decompress(&d.cinfo);
    j_decompress_ptr c = &d.cinfo;
    if (c->out_color_space == JCS_CMYK) {
        JSAMPARRAY row = c->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE, c->output_width * 4, 1);
        while (c->output_scanline < c->output_height) {
            uchar *out = bits + qsizetype(c->output_scanline) * bytesPerLine;
            if (jpeg_read_scanlines(c, row, 1) != 1)
                ERREXIT(c, JERR_TOO_LITTLE_DATA);
            cmykToRgb(row[0], out, c->output_width, c->saw_Adobe_marker);
        }
    } else {
        JSAMPROW rows[MaxRowsPerCall];
        while (c->output_scanline < c->output_height) {
            const int n = std::min<int>({MaxRowsPerCall, std::max(c->rec_outbuf_height, 1),
                                         int(c->output_height - c->output_scanline)});
            for (int i = 0; i < n; ++i)
                rows[i] = bits + qsizetype(c->output_scanline + JDIMENSION(i)) * bytesPerLine;
            if (jpeg_read_scanlines(c, rows, JDIMENSION(n)) == 0)
                ERREXIT(c, JERR_TOO_LITTLE_DATA);
        }
    }
    // No jpeg_finish_decompress: what follows the last scan line cannot change the picture.
    return true;
}

// Ends a decode whichever way it went.
class DecoderGuard {
public:
    explicit DecoderGuard(Decoder &d) : m_d(d) {}
    ~DecoderGuard() { jpeg_destroy_decompress(&m_d.cinfo); }
    DecoderGuard(const DecoderGuard &) = delete;
    DecoderGuard &operator=(const DecoderGuard &) = delete;

private:
    Decoder &m_d;
};

[[noreturn]] void fail(Decoder &d)
{
    if (d.err.cancelled)
        throw ReadingCancelled();
    const int code = d.err.pub.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        throw AppError::outOfMemory();
    if (d.err.tooManyScans)
        throw CodecMessages::jpegError(code, CodecMessages::tr("Too many progressive scans for a picture of this size"));
    // libjpeg's own words for the failure, as it would print them.
    char reason[JMSG_LENGTH_MAX] = {};
    d.err.pub.format_message(reinterpret_cast<j_common_ptr>(&d.cinfo), reason);
    throw CodecMessages::jpegError(code, QString::fromLocal8Bit(reason).trimmed());
}

// Decodes from memory, or from stream when it is given.
QImage decode(QByteArrayView bytes, StreamSource *stream, ReadingNotes *notes)
{
    Decoder d;
    std::memset(&d, 0, sizeof d); // a zeroed decoder may be destroyed before it was created
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = errorExit;
    d.err.pub.emit_message = noteMessage;
    d.err.pub.output_message = ignoreOutput;
    d.err.control = notes ? notes->control : nullptr;
    DecoderGuard guard(d);

    // A source that could not be read ends the decode with the read error, whatever libjpeg said.
    auto failed = [&] {
        if (d.err.cancelled)
            throw ReadingCancelled();
        if (stream && stream->readFailed)
            throw CodecMessages::streamRead();
        fail(d);
    };
    if (!readHeader(d, reinterpret_cast<const uchar *>(bytes.data()), std::size_t(bytes.size()), stream))
        failed();
    const std::int64_t width = d.cinfo.output_width;
    const std::int64_t height = d.cinfo.output_height;
    if (width * height > MaxPicturePixels)
        throw AppError::outOfMemory();
    throwIfCancelled(d.err.control);
    QImage img = allocateRaster(int(width), int(height), QImage::Format_RGB888);
    if (img.isNull())
        throw AppError::outOfMemory();
    if (!readPixels(d, img.bits(), img.bytesPerLine()))
        failed();
    tellProgress(d.err.control, 1, 1);
    if (notes)
        notes->endsEarly = d.err.endsEarly;
    return img;
}

} // namespace

QImage decodeJpeg(QByteArrayView bytes, ReadingNotes *notes)
{
    return decode(bytes, nullptr, notes);
}

QImage decodeJpeg(ByteSource &input, ReadingNotes *notes)
{
    auto stream = std::make_unique<StreamSource>();
    std::memset(static_cast<void *>(stream.get()), 0, sizeof(StreamSource));
    stream->input = &input;
    return decode(QByteArrayView(), stream.get(), notes);
}

} // namespace spotra
