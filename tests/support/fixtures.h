#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The files in tests/data.

QString fixturePath(const QString &name);

// The fixture's bytes, read by the program's own whole-file reader.
QByteArray fixtureBytes(const QString &name);

// The fixture as Qt's own reader decodes it, in Format_RGB888; format as for QImage's constructor.
QImage fixturePicture(const QString &name, const char *format = nullptr);
