// Writes the program icon into an icon theme folder, one PNG a size:
//   render_icons <theme folder> <icon name> <side>...
// gives <theme folder>/<side>x<side>/apps/<icon name>.png for every side, drawn by the same code
// as the window's icon.

#include "window/program_icon.h"

#include <QDir>
#include <QImageWriter>
#include <QStringList>
#include <cstdio>

using namespace spotra;

int main(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: render_icons <theme folder> <icon name> <side>...\n");
        return 2;
    }
    const QDir theme(args[1]);
    const QString name = args[2];
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int side = args[i].toInt(&ok);
        if (!ok || side < 8 || side > 1024) {
            std::fprintf(stderr, "render_icons: not an icon side: %s\n", qPrintable(args[i]));
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(side);
        const QString file = theme.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        QImageWriter writer(file, "png");
        if (!theme.mkpath(folder) || !writer.write(programIconImage(side))) {
            std::fprintf(stderr, "render_icons: cannot write %s: %s\n", qPrintable(file), qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
