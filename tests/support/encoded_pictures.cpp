/*
 * Encodes whole images to BMP or JPEG bytes through the program's band encoders, and writes BMP
 * files for tests. The encoder chooses each band's area, the composer copies those rows from the
 * image, and writeBand passes them to a memory sink until nextBand returns an empty area; finish
 * must come last.
 */
#include "support/encoded_pictures.h"

#include "codecs/bmp_writer.h"
#include "codecs/jpeg_codec.h"
#include "files/bitmap_file.h"

#include <QColor>

#include <cstring>

namespace spotra {

namespace {

// Composes a band by copying the picture's rows.
BandComposer copyOf(const QImage &image)
{
    // Holds the image by reference, so the image must outlive the composer.
    return [&image](const QRect &area, QImage &band) {
        // Converting to the band's format makes the row bytes match for memcpy.
        const QImage rows = image.copy(area).convertToFormat(band.format());
        for (int i = 0; i < area.height(); ++i)
            std::memcpy(band.scanLine(i), rows.constScanLine(i), size_t(area.width()) * size_t(band.depth() / 8));
    };
}

QByteArray encoded(BandEncoder &encoder, const QImage &image)
{
    ByteArraySink sink;
    const BandComposer compose = copyOf(image);
    for (QRect area = encoder.nextBand(); !area.isEmpty(); area = encoder.nextBand()) {
        compose(area, encoder.band());
        encoder.writeBand(sink);
    }
    encoder.finish(sink);
    return sink.bytes;
}

} // namespace

QByteArray encodeBmp24(const QImage &image)
{
    BmpEncoder encoder(image.width(), image.height());
    return encoded(encoder, image);
}

QByteArray encodeJpeg(const QImage &image)
{
    JpegEncoder encoder(image.width(), image.height());
    return encoded(encoder, image);
}

void writeBmpFile(const QString &path, const QImage &image)
{
    writeBmpFile(path, image.size(), copyOf(image));
}

void putShadedPicture(const QString &path, int shade)
{
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(QColor(shade, 255 - shade, 128));
    writeBmpFile(path, picture);
}

} // namespace spotra
