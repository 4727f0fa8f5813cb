#pragma once

#include <QString>

class QCoreApplication;

namespace spotra {

class MainWindow;

// The command line: "Spotra [options] [picture]". --help and --version answer in the terminal and
// end the program, as does a wrong option or more than one picture (with a message and exit code 1).
// Returns the picture argument as given, or an empty string when there is none.
QString pictureArgument(const QCoreApplication &app);

// The local file a picture argument names: a name made absolute against the current folder, or the
// path of a file:// URL (the form a launcher may pass). A URL of another scheme or of another host
// names no file that can be opened here, and throws AppError's "Cannot open file".
QString localFileOfArgument(const QString &argument);

// Opens the picture argument in the window as File > Open image would, or a folder as File > Open
// folder would; a failure is shown in the error box and leaves the window as it was.
void openPictureArgument(MainWindow &window, const QString &argument);

} // namespace spotra
