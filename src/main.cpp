#include "model/workspace.h"
#include "window/app_title.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/prompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    Workspace workspace;
    QtPrompts prompts;
    MainWindow window(workspace, applicationTitle(QCoreApplication::applicationFilePath()), prompts);
    window.show();
    return app.exec();
}
