#include "app/command_line.h"
#include "controllers/settings_file.h"
#include "core/native_name.h"
#include "model/workspace.h"
#include "window/app_title.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/prompts.h"
#include "window/translation.h"

#include <QApplication>
#include <QTimer>

using namespace spotra;

int main(int argc, char *argv[])
{
    // No organisation name: the settings are Spotra/Spotra.conf in the configuration folder.
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    // The command line is read before any application object: what opens no window (help, version,
    // a comparison, a mistake) runs on a plain core application, with no display and no window
    // system plugin.
    QStringList arguments;
    for (int k = 0; k < argc; ++k)
        arguments << nameFromNative(argv[k]); // a file name's bytes that are not UTF-8 kept as they are
    const CommandLine line = readCommandLine(arguments);
    if (!line.opensWindow()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral(SPOTRA_VERSION));
        // Read again once the user's language is in place, so that the help and the mistakes speak it.
        const ProgramTranslation translation;
        return answerWithoutWindow(readCommandLine(arguments));
    }

    QApplication app(argc, argv);
    // The user's language where the program has a translation for it, English otherwise.
    const ProgramTranslation translation;
    QApplication::setApplicationVersion(QStringLiteral(SPOTRA_VERSION));
    // Names the installed launcher, so that Wayland desktops show its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPOTRA_APP_ID));

    QApplication::setWindowIcon(programIcon());
    Workspace workspace;
    QtPrompts prompts;
    MainWindow window(workspace, applicationTitle(QCoreApplication::applicationFilePath()), prompts);
    window.restoreWindowPlacement();
    window.show();
    // Opened once the window is up, so that an error box stands over it.
    if (!line.picture.isEmpty())
        QTimer::singleShot(0, &window, [&window, picture = line.picture] { openPictureArgument(window, picture); });
    return app.exec();
}
