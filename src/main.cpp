#include "ui/Unit1.h"
#include "ui/app_title.h"
#include "ui/program_icon.h"
#include "ui/prompts.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {
// The program's one workspace.
Workspace TheWorkspace;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(SPOTRA_VERSION));
    // Names the installed launcher, so that Wayland desktops show its name and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral(SPOTRA_APP_ID));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Count objects on a picture by hand."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    QApplication::setWindowIcon(programIcon());
    QtPrompts prompts;
    TForm1 form(TheWorkspace, applicationTitle(QCoreApplication::applicationFilePath()), prompts);
    form.show();
    return app.exec();
}
