#include "model/workspace.h"
#include "window/Unit1.h"
#include "window/app_title.h"
#include "window/program_icon.h"
#include "window/prompts.h"

#include <QApplication>

namespace {
// The program's one workspace.
Workspace TheWorkspace;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(programIcon());
    QtPrompts prompts;
    TForm1 form(TheWorkspace, applicationTitle(QCoreApplication::applicationFilePath()), prompts);
    form.show();
    return app.exec();
}
