#include "ui/Unit1.h"
#include "ui/app_title.h"
#include "ui/program_icon.h"
#include "ui/prompts.h"
#include "workspace/workspace.h"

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
