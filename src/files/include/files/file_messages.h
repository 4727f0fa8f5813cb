#pragma once

#include "core/app_error.h"

#include <QCoreApplication>
#include <QString>

namespace spotra {

// The messages of file access: a file that cannot be opened, created, read as text or replaced,
// and the reasons the program gives in its own words.
struct FileMessages {
    // The texts are in the user's language where the program has a translation.
    Q_DECLARE_TR_FUNCTIONS(spotra::FileMessages)

public:
    // reason: why the system would not open it (AppError::systemReason()), where it is known.
    static AppError cannotOpenFile(const QString &path, const QString &reason = QString())
    {
        return AppError(tr("Cannot open file %1").arg(path)).because(reason);
    }
    // Why a name that is no regular file (a folder, a device, a pipe) gives no picture.
    static QString notARegularFile(bool folder) { return folder ? tr("Is a directory") : tr("Not a regular file"); }
    // Why a name the program keeps its own files under holds nothing it may read or replace.
    static QString isSymbolicLink() { return tr("Is a symbolic link"); }
    static QString isExecutable() { return tr("Is an executable file"); }
    static AppError cannotCreateFile(const QString &path) { return AppError(tr("Cannot create file %1").arg(path)); }
    static AppError fileNotFound() { return AppError(tr("File not found")); }
    static AppError invalidFilename() { return AppError(tr("Invalid filename")); }
    static AppError fileAccessDenied() { return AppError(tr("File access denied")); }
    static AppError tooManyOpenFiles() { return AppError(tr("Too many open files")); }
    static AppError ioError(int code) { return AppError(tr("I/O error %1").arg(code)); }
};

} // namespace spotra
