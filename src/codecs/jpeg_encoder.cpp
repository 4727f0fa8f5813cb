#include "codecs/jpeg_codec.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace spotra {

// libjpeg reports fatal errors through error_exit, which here longjmps back into the function that
// made the call. Every libjpeg call therefore sits in a function that holds only plain data across
// its setjmp; the C++ side (the sink, the exception) lives in JpegEncoder around them.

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

// The compressed stream goes through one fixed buffer to the sink of the call in progress.
struct SinkDestination {
    jpeg_destination_mgr pub;
    ByteSink *sink;
    bool sinkFailed;
    JOCTET buffer[256 * 1024]; // far more than the headers jpeg_start_compress writes
};

void initDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<SinkDestination *>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

// Hands the buffered bytes to the sink; false when there is none or it refused them.
bool drain(SinkDestination *dest, size_t bytes)
{
    if (bytes > 0 && (!dest->sink || !dest->sink->write(reinterpret_cast<const char *>(dest->buffer), qsizetype(bytes)))) {
        dest->sinkFailed = true;
        return false;
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
    return true;
}

boolean emptyDestination(j_compress_ptr cinfo)
{
    // libjpeg calls this only with the whole buffer full, whatever free_in_buffer says.
    if (!drain(reinterpret_cast<SinkDestination *>(cinfo->dest), sizeof SinkDestination::buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    return TRUE;
}

void termDestination(j_compress_ptr) {}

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

} // namespace

struct JpegEncoder::State {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    SinkDestination dest;
    bool created;
};

namespace {

// Each returns 0, or libjpeg's message number of the fatal error.
int errorCode(const ErrorManager &err) { return err.pub.msg_code != 0 ? err.pub.msg_code : -1; }

int start(JpegEncoder::State *s, int width, int height)
{
    if (setjmp(s->err.jump))
        return errorCode(s->err);
    jpeg_create_compress(&s->cinfo);
    s->created = true;
    s->cinfo.dest = &s->dest.pub;
    applySettings(s->cinfo, width, height);
    jpeg_start_compress(&s->cinfo, TRUE);
    return 0;
}

int writeScanlines(JpegEncoder::State *s, JSAMPARRAY rows, JDIMENSION count)
{
    if (setjmp(s->err.jump))
        return errorCode(s->err);
    JDIMENSION done = 0;
    while (done < count && s->cinfo.next_scanline < s->cinfo.image_height)
        done += jpeg_write_scanlines(&s->cinfo, rows + done, count - done);
    return 0;
}

int finishCompress(JpegEncoder::State *s)
{
    if (setjmp(s->err.jump))
        return errorCode(s->err);
    jpeg_finish_compress(&s->cinfo);
    return 0;
}

} // namespace

namespace {

// A good number of rows for one band of a picture of this width: about 1 MiB of pixels, whole
// 16-row strips of the 2x2-subsampled encoder.
int rowsPerBand(int width)
{
    const qsizetype rowBytes = std::max<qsizetype>(qsizetype(width) * 3, 1);
    return int(std::clamp<qsizetype>((qsizetype(1) << 20) / rowBytes / 16 * 16, 16, 256));
}

} // namespace

JpegEncoder::JpegEncoder(int width, int height) : d(new State), m_width(width), m_height(height)
{
    std::memset(static_cast<void *>(d.get()), 0, sizeof(State));
    d->cinfo.err = jpeg_std_error(&d->err.pub);
    d->err.pub.error_exit = leaveOnError;
    d->err.pub.output_message = ignoreMessage;
    d->dest.pub.init_destination = initDestination;
    d->dest.pub.empty_output_buffer = emptyDestination;
    d->dest.pub.term_destination = termDestination;
    check(start(d.get(), width, height)); // refuses what JPEG cannot hold
    const int bandRows = std::min(rowsPerBand(width), std::max(height, 1));
    m_band = QImage(width, bandRows, QImage::Format_RGB888);
    if (m_band.isNull())
        throw AppError::outOfMemory();
    m_rows.resize(size_t(bandRows));
    for (int i = 0; i < bandRows; ++i)
        m_rows[size_t(i)] = m_band.constScanLine(i);
}

JpegEncoder::~JpegEncoder()
{
    if (d->created)
        jpeg_destroy_compress(&d->cinfo);
}

void JpegEncoder::check(int code)
{
    if (code == 0)
        return;
    const bool sinkFailed = d->dest.sinkFailed;
    // libjpeg's own words for the failure, taken before the encoder goes.
    char reason[JMSG_LENGTH_MAX] = {};
    if (d->err.pub.msg_code > 0)
        d->err.pub.format_message(reinterpret_cast<j_common_ptr>(&d->cinfo), reason);
    if (d->created)
        jpeg_destroy_compress(&d->cinfo);
    d->created = false;
    if (sinkFailed)
        throw CodecMessages::streamWrite();
    throw CodecMessages::jpegError(code, QString::fromLocal8Bit(reason).trimmed());
}

QRect JpegEncoder::nextBand() const
{
    if (m_top >= m_height)
        return {};
    return QRect(0, m_top, m_width, std::min(m_band.height(), m_height - m_top));
}

void JpegEncoder::writeBand(ByteSink &sink)
{
    Q_ASSERT(d->created);
    const int count = nextBand().height();
    d->dest.sink = &sink;
    check(writeScanlines(d.get(), const_cast<JSAMPARRAY>(m_rows.data()), JDIMENSION(count)));
    m_top += count;
}

void JpegEncoder::finish(ByteSink &sink)
{
    Q_ASSERT(d->created);
    d->dest.sink = &sink;
    int code = finishCompress(d.get());
    if (code == 0 && !drain(&d->dest, sizeof d->dest.buffer - d->dest.pub.free_in_buffer))
        code = JERR_FILE_WRITE;
    check(code);
}

} // namespace spotra
