#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace spotra {

// The files in tests/data.

QString fixturePath(const QString &name);

// The fixture's bytes, read by the program's own whole-file reader.
QByteArray fixtureBytes(const QString &name);

// The fixture as Qt's own reader decodes it, in Format_RGB888; format as for QImage's constructor.
QImage fixturePicture(const QString &name, const char *format = nullptr);

struct BrokenFixture {
    const char *label;
    QString name;
    QString message; // of the failure reading it gives
};

// The broken bitmaps among the fixtures, every one a .bmp file, and what reading each must say.
const QList<BrokenFixture> &brokenBitmapFixtures();

} // namespace spotra
