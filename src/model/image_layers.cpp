#include "model/image_layers.h"

#include "core/app_error.h"
#include "model/grid.h"

#include <algorithm>

namespace {
constexpr QRgb White = 0xFFFFFFFF;
}

QRgb ImageLayers::basePixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= base.width() || y >= base.height())
        return White;
    const uchar *p = base.constScanLine(y) + 3 * x;
    return qRgb(p[0], p[1], p[2]);
}

QImage &ImageLayers::ensureStaticLayer()
{
    if (staticLayer.isNull() && !base.isNull()) {
        QImage layer(base.size(), QImage::Format_RGB32);
        if (layer.isNull())
            throw AppError::outOfMemory();
        layer.fill(White);
        staticLayer = std::move(layer);
    }
    return staticLayer;
}

QRgb ImageLayers::staticPixel(int x, int y) const
{
    if (staticLayer.isNull() || x < 0 || y < 0 || x >= staticLayer.width() || y >= staticLayer.height())
        return White;
    return reinterpret_cast<const QRgb *>(staticLayer.constScanLine(y))[x];
}

void ImageLayers::reset(std::int32_t gridSpacing)
{
    base = QImage(StartWidth, StartHeight, QImage::Format_RGB888);
    base.fill(Qt::white);
    grid = makeGridLayer(StartWidth, StartHeight);
    drawGrid(grid, gridSpacing);
    staticLayer = QImage();
}

void invertBasePicture(ImageLayers &layers)
{
    QImage &img = layers.base;
    const qsizetype rowBytes = qsizetype(img.width()) * 3;
    for (int y = 0; y < img.height(); ++y) {
        uchar *p = img.scanLine(y);
        for (qsizetype i = 0; i < rowBytes; ++i)
            p[i] = uchar(~p[i]);
    }
}

void clearStaticLayer(ImageLayers &layers)
{
    layers.staticLayer = QImage();
}

void drawOntoStaticLayer(ImageLayers &layers, const QImage &picture)
{
    if (picture.isNull())
        return;
    const QImage src = picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
    if (src.isNull())
        throw AppError::outOfMemory();
    const int w = std::min(src.width(), layers.base.width());
    const int h = std::min(src.height(), layers.base.height());
    QImage *target = nullptr;
    for (int y = 0; y < h; ++y) {
        const uchar *s = src.constScanLine(y);
        for (int x = 0; x < w; ++x, s += 3) {
            if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF)
                continue;
            if (!target)
                target = &layers.ensureStaticLayer();
            reinterpret_cast<QRgb *>(target->scanLine(y))[x] = qRgb(s[0], s[1], s[2]);
        }
    }
}
