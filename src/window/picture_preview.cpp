#include "window/picture_preview.h"

#include "codecs/picture_limits.h"

#include <QFileInfo>
#include <QImageReader>

namespace spotra {

namespace {
constexpr int PreviewSide = 160;
}

PicturePreview::PicturePreview(QWidget *parent) : QLabel(parent)
{
    setFixedSize(PreviewSide + 8, PreviewSide + 8);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
}

void PicturePreview::showFile(const QString &path)
{
    clear();
    const QFileInfo info(path);
    if (!info.isFile())
        return;
    // Qt's readers scale while decoding (libjpeg's DCT scaling for JPEG), so even large
    // pictures preview quickly; anything they cannot read simply shows no preview.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty() || qint64(full.width()) * full.height() > MaxPicturePixels)
        return;
    reader.setScaledSize(full.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (!image.isNull())
        setPixmap(QPixmap::fromImage(image));
}

} // namespace spotra
