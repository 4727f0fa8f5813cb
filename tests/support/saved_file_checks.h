#pragma once

#include "support/checks.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

namespace spotra {

// Independent checks of files the program writes, and the ways a write can fail.

// Checks every header field of an uncompressed bottom-up 24-bit BMP of width x height, as this
// program writes it, and that the row padding is zero. Returns the first mismatch, or "".
QString bmp24LayoutProblem(const QByteArray &bytes, int width, int height);

// The file's pixels as read by Qt's own decoder, in Format_RGB888 (null when unreadable).
QImage readWithQt(const QByteArray &bytes, const char *format);

// The picture file at path as Pillow (python3-pil) reads it, in Format_RGB888 (null when it cannot).
QImage readWithPillow(const QString &path);

// The rows of the CSV file at path as Python's csv module reads them (strict); none, with Python's
// complaint as a warning, when it cannot read the file.
QList<QStringList> csvRowsByPython(const QString &path);
// The same, each row's cells joined by '|' (a single line "python3 failed" when unreadable).
QStringList csvLinesByPython(const QString &path);

// First pixel where two images differ, as text, or "" when they are equal (both as RGB888).
QString firstDifference(const QImage &actual, const QImage &expected);

#define COMPARE_PICTURES(actual, expected) VERIFY_NO_PROBLEM(firstDifference(actual, expected))

// The 24-bit BMP at path, of the given size, as Qt reads it once its layout is checked; null, with
// the layout fault as a warning, when the layout is wrong.
QImage readBackBmp24(const QString &path, QSize size);

QByteArray fileBytes(const QString &path);
void putFileBytes(const QString &path, const QByteArray &bytes);

// Ways a save can fail. Each prepares a target under dir (an old file with oldBytes where
// there is one to protect), runs the save under the needed conditions and cleans up.
enum class WriteFailure {
    MissingFolder,      // the folder does not exist
    ParentIsFile,       // a path component is a regular file
    TargetIsFolder,     // a folder has the file's name
    TargetIsPipe,       // a named pipe has the file's name
    ReadOnlyFile,       // an existing file without write permission
    WriteError,         // the data do not fit (file size limit)
};


struct WriteFailureCase {
    QString path;
    bool hasOldFile;
    QString expectedMessage;
};

// Makes the target for the failure under dir, with the given file name. oldBytes go into an
// existing old file where the case has one.
WriteFailureCase prepareWriteFailure(WriteFailure failure, const QString &dir, const QString &name,
                                     const QByteArray &oldBytes);

// Makes what prepareWriteFailure made under dir writable again, so it can be removed.
void restoreWritePermissions(const QString &dir);

// Makes a writable file with oldBytes in a folder without write permission under dir and
// returns its path; restoreWritePermissions undoes the protection.
QString prepareFileInProtectedFolder(const QString &dir, const QString &name, const QByteArray &oldBytes);

// Runs call as an unprivileged user when the process is the superuser, whom permission bits
// do not stop.
void runUnprivileged(const std::function<void()> &call);

// Runs save under the failure's conditions: as an unprivileged user for the permission cases
// (root may write anything), under a 100-byte file size limit for the write error.
void runUnderWriteFailure(WriteFailure failure, const std::function<void()> &save);

} // namespace spotra
Q_DECLARE_METATYPE(spotra::WriteFailure)
