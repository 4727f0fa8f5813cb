#include "window/command_line.h"

#include "core/app_error.h"
#include "window/main_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace spotra {

QString pictureArgument(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Count objects on a picture by hand."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("picture"),
                                 QStringLiteral("A picture to open at start, as File > Open image would, or a folder "
                                                "of pictures to open as a study, as File > Open folder would (a "
                                                "name or a file:// URL)."),
                                 QStringLiteral("[picture]"));
    parser.process(app);
    const QStringList pictures = parser.positionalArguments();
    if (pictures.size() > 1) {
        std::fprintf(stderr, "%s: one picture at most, %d given. Try --help.\n",
                     qPrintable(QCoreApplication::applicationName()), int(pictures.size()));
        std::exit(1);
    }
    return pictures.value(0);
}

QString localFileOfArgument(const QString &argument)
{
    // "scheme:/..." is a URL; any other name, also one with a colon in it, is a file name.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:/"));
    if (url.match(argument).hasMatch()) {
        QUrl file(argument);
        if (file.host() == QLatin1String("localhost"))
            file.setHost(QString());
        if (!file.isValid() || !file.isLocalFile() || !file.host().isEmpty())
            throw AppError::cannotOpenFile(argument);
        return QDir::cleanPath(file.toLocalFile());
    }
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

void openPictureArgument(MainWindow &window, const QString &argument)
{
    window.runGuarded([&] {
        const QString path = localFileOfArgument(argument);
        if (QFileInfo(path).isDir())
            window.openStudyFolder(path);
        else
            window.openImageFile(path);
    });
}

} // namespace spotra
