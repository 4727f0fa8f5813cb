#include "model/workspace.h"
#include "window/app_title.h"
#include "window/command_line.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/prompts.h"

#include <QApplication>
#include <QTimer>

using namespace spotra;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(SPOTRA_VERSION));
    // Names the installed launcher, so that Wayland desktops show its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPOTRA_APP_ID));
    const QString picture = pictureArgument(app);

    QApplication::setWindowIcon(programIcon());
    Workspace workspace;
    QtPrompts prompts;
    MainWindow window(workspace, applicationTitle(QCoreApplication::applicationFilePath()), prompts);
    window.restoreWindowPlacement();
    window.show();
    // Opened once the window is up, so that an error box stands over it.
    if (!picture.isEmpty())
        QTimer::singleShot(0, &window, [&window, picture] { openPictureArgument(window, picture); });
    return app.exec();
}
