/*
 * Turns the program's arguments into a CommandLine and carries out what it asks for.
 * readCommandLine() only decides: it drops Qt's own window options, parses the rest and returns a
 * use with its data, or a mistake with its text, and prints nothing. answerWithoutWindow() handles
 * the uses that need no window and returns an exit code, with results on stdout and errors on
 * stderr. For a picture argument, openPictureArgument() works out the local path and opens it as a
 * file or as a folder.
 */
#include "window/command_line.h"

#include "core/app_error.h"
#include "model/count_comparison.h"
#include "window/main_window.h"
#include "workspace_files/comparison_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace spotra {

namespace {

// The options Qt's application object for a window takes itself, and whether each takes a value.
bool isWindowSystemOption(const QString &argument, bool *takesValue)
{
    static const QStringList withValue = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                          "style", "stylesheet", "session", "qwindowgeometry", "qwindowtitle",
                                          "qwindowicon", "geometry", "title", "name", "visual"};
    static const QStringList alone = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
    // An argument with "=" in it is not matched here and stays for the parser, as a plain file
    // name does.
    if (!argument.startsWith(QLatin1Char('-')) || argument.contains(QLatin1Char('=')))
        return false;
    // One or two dashes count the same: "-style" and "--style" both give "style".
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    *takesValue = withValue.contains(name);
    return *takesValue || alone.contains(name);
}

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption compare{QStringLiteral("compare"),
                               QStringLiteral("Compare the count in the marker text file COUNT with the one in "
                                              "REFERENCE, class by class, and print the agreement as CSV: "
                                              "--compare REFERENCE COUNT.")};
    QCommandLineOption radius{QStringLiteral("radius"),
                              QStringLiteral("With --compare: pair markers whose centres lie at most R pixels apart "
                                             "(0 to %1; default %2).")
                                  .arg(MaxComparisonRadius)
                                  .arg(defaultCommandLineRadius()),
                              QStringLiteral("R")};
    Parser()
    {
        parser.setApplicationDescription(QStringLiteral("Count objects on a picture by hand."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(compare);
        parser.addOption(radius);
        parser.addPositionalArgument(QStringLiteral("picture"),
                                     QStringLiteral("A picture to open at start, as File > Open image would, or a folder "
                                                    "of pictures to open as a study, as File > Open folder would (a "
                                                    "name or a file:// URL)."),
                                     QStringLiteral("[picture]"));
    }
};

QString programName()
{
    return QCoreApplication::applicationName();
}

} // namespace

// Half the initial marker size, divided by 2.0 so that an odd size keeps its fraction: 15 would
// give 7.5. The help text and readCommandLine() both take the default from here, so they agree.
double defaultCommandLineRadius()
{
    return MarkerStore::InitialMarkerSize / 2.0;
}

CommandLine readCommandLine(const QStringList &arguments)
{
    QStringList ours;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        bool takesValue = false;
        // Index 0 is the program name, which parse() expects and skips. For "-platform offscreen
        // a.png" the extra step passes over "offscreen" too, so only a.png is left as a picture.
        if (k > 0 && isWindowSystemOption(arguments[k], &takesValue)) {
            k += takesValue ? 1 : 0;
            continue;
        }
        ours << arguments[k];
    }
    Parser p;
    CommandLine line;
    // parse() only reports an error, where process() would print it and end the program itself.
    if (!p.parser.parse(ours)) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = p.parser.errorText();
        return line;
    }
    // Help and version are settled before the other checks, so "--help --radius 5" shows the help
    // instead of complaining about the radius. An unknown option has already ended in a mistake
    // above.
    if (p.parser.isSet(QStringLiteral("help")) || p.parser.isSet(QStringLiteral("help-all"))) {
        line.use = CommandLine::Use::Help;
        return line;
    }
    if (p.parser.isSet(QStringLiteral("version"))) {
        line.use = CommandLine::Use::Version;
        return line;
    }
    const QStringList positional = p.parser.positionalArguments();
    // --compare is a plain switch, so its two files arrive as positional arguments and may stand
    // before or after it.
    if (p.parser.isSet(p.compare)) {
        line.use = CommandLine::Use::Compare;
        line.radius = defaultCommandLineRadius();
        if (positional.size() != 2) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = QStringLiteral("--compare takes two marker text files, REFERENCE and COUNT; %1 given.")
                               .arg(positional.size());
            return line;
        }
        line.reference = positional[0];
        line.count = positional[1];
        if (p.parser.isSet(p.radius)) {
            bool number = false;
            line.radius = p.parser.value(p.radius).toDouble(&number);
            if (!number || !(line.radius >= 0 && line.radius <= MaxComparisonRadius)) {
                line.use = CommandLine::Use::Mistake;
                line.mistake = QStringLiteral("--radius takes a number of pixels from 0 to %1, not '%2'.")
                                   .arg(MaxComparisonRadius)
                                   .arg(p.parser.value(p.radius));
            }
        }
        return line;
    }
    if (p.parser.isSet(p.radius)) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = QStringLiteral("--radius belongs to --compare.");
        return line;
    }
    if (positional.size() > 1) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = QStringLiteral("one picture at most, %1 given.").arg(positional.size());
        return line;
    }
    // value(0) gives an empty string when no picture was named.
    line.picture = positional.value(0);
    return line;
}

int answerWithoutWindow(const CommandLine &line)
{
    Parser p;
    switch (line.use) {
    case CommandLine::Use::Help:
        std::fputs(qPrintable(p.parser.helpText()), stdout);
        return 0;
    case CommandLine::Use::Version:
        std::printf("%s %s\n", qPrintable(programName()), qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLine::Use::Compare:
        try {
            std::vector<MarkerCentre> reference, count;
            // Each file has its own try, so the new error carries the path of the one that failed;
            // the outer handler below catches it and prints it.
            try {
                reference = readMarkerCentres(line.reference);
            } catch (const AppError &e) {
                throw AppError::countUnreadable(line.reference, e.message());
            }
            try {
                count = readMarkerCentres(line.count);
            } catch (const AppError &e) {
                throw AppError::countUnreadable(line.count, e.message());
            }
            CountComparison comparison(std::move(reference), line.radius);
            comparison.setWindowMarkers(count);
            std::array<AgreementCounts, MarkerClassCount> classes;
            for (MarkerClass c : AllMarkerClasses)
                classes[size_t(classIndex(c))] = comparison.counts(c);
            const QByteArray table = comparisonTable(classes, comparison.radius());
            std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
            // The output is buffered, so a write error such as a full disk may show only at the
            // flush; checking it here lets the exit code report it.
            return std::fflush(stdout) == 0 ? 0 : 1;
        } catch (const AppError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(e.message()));
            return 1;
        }
    case CommandLine::Use::Mistake:
        std::fprintf(stderr, "%s: %s Try --help.\n", qPrintable(programName()), qPrintable(line.mistake));
        return 1;
    case CommandLine::Use::Window:
        break;
    }
    return 1;
}

QString localFileOfArgument(const QString &argument)
{
    // "scheme:/..." is a URL; any other name, also one with a colon in it, is a file name.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:/"));
    // The scheme needs at least two characters, so "C:/a.png" with its single letter stays a file
    // name, while "file:/a.png" is a URL.
    if (url.match(argument).hasMatch()) {
        QUrl file(argument);
        if (file.host() == QLatin1String("localhost"))
            file.setHost(QString());
        if (!file.isValid() || !file.isLocalFile() || !file.host().isEmpty())
            throw AppError::cannotOpenFile(argument);
        return QDir::cleanPath(file.toLocalFile());
    }
    // A relative name counts from the current directory: "../a.png" in /home/x gives /home/a.png.
    // Whether the file exists is not checked here.
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

void openPictureArgument(MainWindow &window, const QString &argument)
{
    // The path is worked out inside the guarded command because localFileOfArgument() throws for a
    // URL that is not local. A path that does not exist is no folder either, so it goes to
    // openImageFile().
    window.runGuarded([&] {
        const QString path = localFileOfArgument(argument);
        if (QFileInfo(path).isDir())
            window.openStudyFolder(path);
        else
            window.openImageFile(path);
    });
}

} // namespace spotra
