#include "support/fixtures.h"

#include "files/file_io.h"

namespace spotra {

QString fixturePath(const QString &name) { return QStringLiteral(SPOTRA_TEST_DATA "/") + name; }

QByteArray fixtureBytes(const QString &name) { return readWholeFile(fixturePath(name)); }

QImage fixturePicture(const QString &name, const char *format)
{
    return QImage(fixturePath(name), format).convertToFormat(QImage::Format_RGB888);
}

const QList<BrokenFixture> &brokenBitmapFixtures()
{
    static const QString notValid = QStringLiteral("Bitmap image is not valid");
    static const QString readError = QStringLiteral("Stream read error");
    static const QList<BrokenFixture> list = {
        {"not a bitmap", "not-bmp.bmp", notValid},
        {"planes 2", "bad-planes.bmp", notValid},
        {"header size 41", "bad-header-size.bmp", notValid},
        {"7 bits a pixel", "bad-bits-per-pixel.bmp", notValid},
        {"RLE8 at 24 bits", "bad-compression.bmp", notValid},
        {"zero width", "zero-width.bmp", notValid},
        {"mask with a gap", "noncontiguous-mask.bmp", notValid},
        {"shorter than file header", "short-file-header.bmp", readError},
        {"ends in info header", "truncated-info-header.bmp", readError},
        {"ends in bit-field masks", "truncated-bitfield-masks.bmp", readError},
        {"ends in colour table", "truncated-colour-table.bmp", readError},
        {"ends in pixels", "truncated-pixels.bmp", readError},
        {"100000 x 100000", "absurd-size.bmp", QStringLiteral("Out of memory")},
    };
    return list;
}

} // namespace spotra
