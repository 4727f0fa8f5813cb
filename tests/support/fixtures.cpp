#include "support/fixtures.h"

#include "files/file_io.h"

QString fixturePath(const QString &name) { return QStringLiteral(SPOTRA_TEST_DATA "/") + name; }

QByteArray fixtureBytes(const QString &name) { return readWholeFile(fixturePath(name)); }

QImage fixturePicture(const QString &name, const char *format)
{
    return QImage(fixturePath(name), format).convertToFormat(QImage::Format_RGB888);
}
