/*
 * Turns a fixture's bare name into its path, its bytes or a decoded picture, and holds the table
 * of broken bitmaps with the message each must give. Bytes and pictures both start from
 * fixturePath, which puts the data folder compiled in as SPOTRA_TEST_DATA before the name. The
 * bytes come through the program's own reader but the pictures through Qt, so a test can hold the
 * program's decoding to an independent one.
 */
#include "support/fixtures.h"

#include "files/file_io.h"

namespace spotra {

QString fixturePath(const QString &name) { return QStringLiteral(SPOTRA_TEST_DATA "/") + name; }

QByteArray fixtureBytes(const QString &name) { return readWholeFile(fixturePath(name)); }

QImage fixturePicture(const QString &name, const char *format)
{
    // A file Qt cannot read gives a null image, and converting a null image gives null again, so
    // callers can test the result with isNull().
    return QImage(fixturePath(name), format).convertToFormat(QImage::Format_RGB888);
}

const QList<BrokenFixture> &brokenBitmapFixtures()
{
    // The messages are compared as whole texts, prefix included: the planes entry expects "Bitmap
    // image is not valid: 2 colour planes instead of 1".
    const auto notValid = [](const char *reason) { return "Bitmap image is not valid: " + QString::fromUtf8(reason); };
    const auto readError = [](const char *reason) { return "Stream read error: " + QString::fromUtf8(reason); };
    static const QList<BrokenFixture> list = {
        {"not a bitmap", "not-bmp.bmp", notValid("the file does not start with BM")},
        {"planes 2", "bad-planes.bmp", notValid("2 colour planes instead of 1")},
        {"header size 41", "bad-header-size.bmp", notValid("an information header of 41 bytes")},
        {"7 bits a pixel", "bad-bits-per-pixel.bmp", notValid("7 bits per pixel")},
        {"RLE8 at 24 bits", "bad-compression.bmp", notValid("compression 1 with 24 bits per pixel")},
        {"zero width", "zero-width.bmp", notValid("a picture of 0 x 7 pixels")},
        {"mask with a gap", "noncontiguous-mask.bmp",
         notValid("the colour mask 0x0000f00f is not one run of bits within the pixel")},
        {"shorter than file header", "short-file-header.bmp", readError("the file ends inside its file header")},
        {"ends in info header", "truncated-info-header.bmp", readError("the file ends inside its information header")},
        {"ends in bit-field masks", "truncated-bitfield-masks.bmp", readError("the file ends inside its bit-field masks")},
        {"ends in colour table", "truncated-colour-table.bmp", readError("the file ends inside its colour table")},
        {"ends in pixels", "truncated-pixels.bmp", readError("the file ends inside its pixel data")},
        {"100000 x 100000", "absurd-size.bmp", QStringLiteral("Out of memory")},
    };
    return list;
}

} // namespace spotra
