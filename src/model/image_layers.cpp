/*
 * Keeps the shown picture and its underlying samples in step as the picture is replaced, inverted
 * or shown through other levels. Two states alternate: with samples null, base itself holds the
 * 8-bit values, possibly inverted; otherwise base is derived from samples through a levels table.
 * Readers of the original values therefore test samples first and undo the inversion when only
 * base is there. Replacing functions allocate the new raster before touching the layers, so a
 * failed allocation leaves them unchanged.
 */
#include "model/image_layers.h"

#include "core/app_error.h"
#include "core/raster_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace spotra {

namespace {
constexpr QRgb White = 0xFFFFFFFF;
}

QRgb ImageLayers::basePixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= base.width() || y >= base.height())
        return White;
    // RGB888 has three bytes per pixel, red first; constScanLine reads without detaching a shared
    // raster.
    const uchar *p = base.constScanLine(y) + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

std::array<int, 3> ImageLayers::ownSamples(int x, int y) const
{
    if (x < 0 || y < 0 || x >= base.width() || y >= base.height()) {
        const int m = sampleMaximum();
        return {m, m, m};
    }
    if (!samples.isNull())
        return samplesAt(samples, x, y);
    // With no separate samples, base may hold inverted values: a sample of 30 stands there as 225,
    // and 255 - 225 gives 30 back.
    std::array<int, 3> v = samplesAt(base, x, y);
    if (inverted)
        for (int &c : v)
            c = 255 - c;
    return v;
}

QRgb ImageLayers::staticPixel(int x, int y) const
{
    if (staticLayer.isNull() || x < 0 || y < 0 || x >= staticLayer.width() || y >= staticLayer.height())
        return White;
    return reinterpret_cast<const QRgb *>(staticLayer.constScanLine(y))[x];
}

QImage ImageLayers::startPicture()
{
    QImage picture(StartWidth, StartHeight, QImage::Format_RGB888);
    picture.fill(Qt::white);
    return picture;
}

void ImageLayers::reset()
{
    base = startPicture();
    // Null stands for all white here, which staticPixel honours, so an empty layer costs no
    // raster.
    staticLayer = QImage();
    samples = QImage();
    levels = identityLevels(255);
    inverted = false;
    preview.clear();
}

void invertBasePicture(ImageLayers &layers)
{
    // The rows lie one after another, so the whole raster is inverted as one run of 64-bit words
    // (the padding bytes at the rows' ends are never read as pixels). A byte loop runs at a fifth
    // of the memory's speed; this one at about its speed, vectorised or not.
    QImage &img = layers.base;
    if (img.isNull())
        return;
    uchar *p = img.bits();
    const qsizetype bytes = img.sizeInBytes();
    qsizetype i = 0;
    // The 625-pixel start picture has rows of 1875 bytes padded to 1876, 722260 in all: 22570
    // blocks of 32, then 20 bytes for the loop below.
    for (; i + 32 <= bytes; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        for (std::uint64_t &v : w)
            v = ~v;
        std::memcpy(p + i, w, sizeof w);
    }
    for (; i < bytes; ++i)
        p[i] = uchar(~p[i]);
    // Samples stay untouched; this flag is what tells later table and sample lookups that base is
    // inverted.
    layers.inverted = !layers.inverted;
}

namespace {
QImage shownRaster(QSize size)
{
    QImage shown = allocateRaster(size.width(), size.height(), QImage::Format_RGB888);
    if (shown.isNull())
        throw AppError::outOfMemory();
    return shown;
}
} // namespace

void setPictureSamples(ImageLayers &layers, QImage samples)
{
    const bool wide = samples.format() == QImage::Format_Grayscale16 || samples.format() == QImage::Format_RGBX64;
    // A null image skips the conversion, whose null result would otherwise be taken for a lack of
    // memory, and ends up as a null base.
    if (!wide && !samples.isNull() && samples.format() != QImage::Format_RGB888) {
        samples = samples.convertToFormat(QImage::Format_RGB888);
        if (samples.isNull())
            throw AppError::outOfMemory();
    }
    if (!wide) {
        layers.base = std::move(samples);
        layers.samples = QImage();
        layers.levels = identityLevels(255);
    } else {
        const Levels levels = autoLevels(histogramOf(samples));
        QImage shown = shownRaster(samples.size());
        showSamples(samples, levelsTable(levels, spotra::sampleMaximum(samples), false), samples.rect(), shown);
        layers.base = std::move(shown);
        layers.samples = std::move(samples);
        layers.levels = levels;
    }
    layers.inverted = false;
}

std::vector<uchar> previewTable(const ImageLayers &layers, const Levels &levels)
{
    const int maximum = layers.sampleMaximum();
    std::vector<uchar> table = levelsTable(levels, maximum, layers.inverted);
    // Reversing makes the table indexable by base's bytes: sample 30 is stored as 225, and entry
    // 225 now holds what entry 30 held.
    if (layers.samples.isNull() && layers.inverted)
        std::reverse(table.begin(), table.end()); // base holds 255 - v for the sample v
    return table;
}

Histogram ownHistogram(const ImageLayers &layers)
{
    Histogram h = histogramOf(layers.previewSource());
    // Each channel's 256 counts are reversed on their own, moving bin 225 to bin 30; reversing the
    // whole vector would also swap the channels.
    if (layers.samples.isNull() && layers.inverted)
        for (int c = 0; c < h.channels; ++c)
            std::reverse(h.counts.begin() + c * 256, h.counts.begin() + (c + 1) * 256);
    return h;
}

void showLevels(ImageLayers &layers, const Levels &wanted)
{
    const int maximum = layers.sampleMaximum();
    const Levels levels = clampedLevels(wanted, maximum);
    if (levels == layers.levels)
        return;
    const bool plain = maximum == 255 && levels == identityLevels(255);
    if (layers.samples.isNull()) {
        // base holds the samples, shown as they are (inverted or not): they move to a raster of
        // their own first.
        QImage own = shownRaster(layers.size());
        // Inversion is its own inverse, so this table turns an inverted base back into the true
        // samples.
        showSamples(layers.base, levelsTable(identityLevels(255), 255, layers.inverted), layers.base.rect(), own);
        layers.samples = std::move(own);
    }
    showSamples(layers.samples, levelsTable(levels, maximum, layers.inverted), layers.samples.rect(), layers.base);
    layers.levels = levels;
    // Samples may go only after base has been redrawn from them; base then holds the values
    // itself, with inverted still telling how to read them.
    if (plain)
        layers.samples = QImage(); // base shows them as they are again
}

QImage makeStaticLayer(QSize size)
{
    QImage layer = allocateRaster(size.width(), size.height(), QImage::Format_RGB32);
    if (layer.isNull())
        throw AppError::outOfMemory();
    layer.fill(White);
    return layer;
}

QImage image_layers_detail::maskAsRgb888(const QImage &mask)
{
    // The returned image shares the mask's pixels, so no copy is made.
    if (mask.format() == QImage::Format_RGB888)
        return mask;
    const QImage converted = mask.convertToFormat(QImage::Format_RGB888);
    if (converted.isNull())
        throw AppError::outOfMemory();
    return converted;
}

} // namespace spotra
