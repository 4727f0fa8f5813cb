#pragma once

// The Qt headers most tests of pictures, files and the model include, compiled once for all of
// them (see tests/CMakeLists.txt). Each test still includes what it uses.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
