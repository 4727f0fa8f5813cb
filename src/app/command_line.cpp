/*
 * Turns the program's arguments into a CommandLine and carries out the commands that need no
 * window. readCommandLine picks one use and fills in the fields that use needs, or sets
 * Use::Mistake with a message for the user. answerWithoutWindow then does the work for that use,
 * with results on standard output, notices and failures on standard error, and an exit code. File
 * names from the command line pass through localFileOfArgument where they may be URLs. For a
 * window, openPictureArgument opens the picture or folder named.
 */
#include "app/command_line.h"

#include "region_counts_command.h"

#include "analysis/count_comparison.h"
#include "analysis/proposals.h"
#include "codecs/codec_messages.h"
#include "controllers/settings_file.h"
#include "controllers/study_messages.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "files/file_messages.h"
#include "model/image_layers.h"
#include "model/marker_store.h"
#include "window/main_window.h"
#include "workspace_files/comparison_table.h"
#include "workspace_files/exchange_messages.h"
#include "workspace_files/marker_exchange.h"
#include "workspace_files/marker_measurements.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <sys/stat.h>

namespace spotra {

namespace {

// The options Qt's application object for a window takes itself, and whether each takes a value.
bool isWindowSystemOption(const QString &argument, bool *takesValue)
{
    // The names stand here without dashes. An option of this first list uses up the argument after
    // it, which readCommandLine then skips too.
    static const QStringList withValue = {"platform", "platformpluginpath", "platformtheme", "plugin", "display",
                                          "style", "stylesheet", "session", "qwindowgeometry", "qwindowtitle",
                                          "qwindowicon", "geometry", "title", "name", "visual"};
    static const QStringList alone = {"reverse", "widgetcount", "nograb", "dograb", "testability"};
    // This return leaves takesValue as the caller set it, so it has to be initialised before the
    // call.
    if (!argument.startsWith(QLatin1Char('-')) || argument.contains(QLatin1Char('=')))
        return false;
    // Qt takes these options with one dash or two, so "-style" and "--style" both become "style".
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    *takesValue = withValue.contains(name);
    return *takesValue || alone.contains(name);
}

// The names the help gives the values it speaks of, in the user's language. Those the program
// reads as words (bright, dark, the channels) are no names and stay as they are.
QString referenceName() { return CommandLine::tr("REFERENCE", "the help's name of the reference count's file"); }
QString countName() { return CommandLine::tr("COUNT", "the help's name of the compared count's file"); }
QString proposedPictureName() { return CommandLine::tr("PICTURE", "the help's name of the picture searched"); }
QString convertedName() { return CommandLine::tr("IN", "the help's name of the file converted"); }
QString writtenName() { return CommandLine::tr("OUT", "the help's name of the file written"); }

// The markers' sizes --measure takes: the size box's.
constexpr int MinMeasuredMarkerSize = 8;
constexpr int MaxMeasuredMarkerSize = 100;

// Holds the options together with the parser they are registered in, so that readers can ask for
// an option by its member instead of repeating its name. The help texts are translated while the
// members are initialised, so a Parser made before the translations are installed would keep
// untranslated texts.
struct Parser {
    QCommandLineParser parser;
    // Without a value name the option is a plain switch, and its two files arrive as positional
    // arguments. In the text %1 is the compared count and %2 the reference, so the example reads
    // "--compare REFERENCE COUNT", the order readCommandLine expects.
    QCommandLineOption compare{QStringLiteral("compare"),
                               CommandLine::tr("Compare the count in the marker text file %1 with the one in "
                                               "%2, class by class, and print the agreement as CSV: "
                                               "--compare %2 %1.")
                                   .arg(countName(), referenceName())};
    // The value name given last is what makes the option take a value. The default appears in the
    // help text only; readCommandLine fills it in from the same function, so the two agree.
    QCommandLineOption radius{QStringLiteral("radius"),
                              CommandLine::tr("With --compare: pair markers whose centres lie at most %1 pixels apart "
                                              "(0 to %2; default %3).")
                                  .arg(CommandLine::tr("R", "the help's name of the value of --radius"))
                                  .arg(MaxComparisonRadius)
                                  .arg(defaultCommandLineRadius()),
                              CommandLine::tr("R", "the help's name of the value of --radius")};
    QCommandLineOption propose{QStringLiteral("propose"),
                               CommandLine::tr("Find the objects on the picture, as Edit > Propose markers does, and "
                                               "print them as a marker text file of class R: --propose %1.")
                                   .arg(proposedPictureName())};
    // The upper limit depends on the picture, so readProposalOptions checks the lower one only and
    // printProposals deals with the rest once the picture is read.
    QCommandLineOption diameter{QStringLiteral("diameter"),
                                CommandLine::tr("With --propose: the objects' diameter in picture pixels (3 to half "
                                                "the picture's shorter side; default %1).")
                                    .arg(defaultProposalDiameter()),
                                CommandLine::tr("D", "the help's name of the value of --diameter")};
    QCommandLineOption objects{QStringLiteral("objects"),
                               CommandLine::tr("With --propose: bright objects on a dark ground or dark ones on a "
                                               "bright ground (bright or dark; default guessed from the picture)."),
                               QStringLiteral("bright|dark")};
    QCommandLineOption channel{QStringLiteral("channel"),
                               CommandLine::tr("With --propose: the values the objects are seen in (brightness, "
                                               "red, green or blue; default brightness)."),
                               CommandLine::tr("channel", "the help's name of the value of --channel")};
    QCommandLineOption sensitivity{QStringLiteral("sensitivity"),
                                   CommandLine::tr("With --propose: %1 to %2, higher finds fainter objects (default %3).")
                                       .arg(DetectionSettings::MinSensitivity)
                                       .arg(DetectionSettings::MaxSensitivity)
                                       .arg(DetectionSettings::DefaultSensitivity),
                                   CommandLine::tr("S", "the help's name of the value of --sensitivity")};
    // The marker files' exchange and the measurements at the markers.
    QCommandLineOption convert{QStringLiteral("convert"),
                               CommandLine::tr("Rewrite the markers of the file %1 into the file %2, each of the "
                                               "type its name gives (.txt marker text, .csv, .geojson or .json, "
                                               ".xml for ImageJ's Cell Counter): --convert %1 %2.")
                                   .arg(convertedName(), writtenName())
    };
    QCommandLineOption names{QStringLiteral("names"),
                             CommandLine::tr("With --convert or --measure: the classes' names, as in "
                                             "\"R=Ki-67 positive,G=negative\"."),
                             CommandLine::tr("LIST", "the help's name of the value of --names")};
    // Here %1 is the picture and %2 the marker file, which is also the order of the positional
    // arguments.
    QCommandLineOption measure{QStringLiteral("measure"),
                               CommandLine::tr("Print as CSV what lies on the picture under each marker of the "
                                               "marker file %2: --measure %1 %2.")
                                   .arg(proposedPictureName(), countName())};
    QCommandLineOption size{QStringLiteral("size"),
                            CommandLine::tr("With --measure: the markers' size in picture pixels (%1 to %2; "
                                            "default %3).")
                                .arg(MinMeasuredMarkerSize)
                                .arg(MaxMeasuredMarkerSize)
                                .arg(MarkerStore::InitialMarkerSize),
                            CommandLine::tr("S", "the help's name of the value of --size")};
    RegionCountsOptions regionCountOptions;
    // An option must be added here as well as declared above, or parse would reject it as unknown.
    // The help lists the options in the order they are added.
    Parser()
    {
        parser.addOption(convert);
        parser.addOption(names);
        parser.addOption(measure);
        parser.addOption(size);
        parser.setApplicationDescription(CommandLine::tr("Count objects on a picture by hand."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(compare);
        parser.addOption(radius);
        parser.addOption(propose);
        parser.addOption(diameter);
        parser.addOption(objects);
        parser.addOption(channel);
        parser.addOption(sensitivity);
        regionCountOptions.addTo(parser);
        const QString picture = CommandLine::tr("picture", "the help's name of the picture opened at start");
        // This serves the help only: the parser does not check how many positional arguments there
        // are, so each command counts its own.
        parser.addPositionalArgument(picture,
                                     CommandLine::tr("A picture to open at start, as File > Open image would, or a "
                                                     "folder of pictures to open as a study, as File > Open folder "
                                                     "would (a name or a file:// URL)."),
                                     QLatin1Char('[') + picture + QLatin1Char(']'));
    }
};

QString programName()
{
    return startedProgramName();
}

} // namespace

// Half the size markers start with, so a paired marker's centre lies within that distance of the
// other's. The division by 2.0 keeps the half pixel of an odd size.
double defaultCommandLineRadius()
{
    return MarkerStore::InitialMarkerSize / 2.0;
}

// Held to the smallest diameter allowed, so that the default passes the check made on a diameter
// the user gives.
int defaultProposalDiameter()
{
    return std::max<int>(DetectionSettings::MinDiameter, MarkerStore::InitialMarkerSize);
}

namespace {

// The proposal's options, read into line; false with line's mistake set when one is wrong.
bool readProposalOptions(const Parser &p, CommandLine &line)
{
    // Returns false so that a failed check can record its message and leave the function in one
    // statement.
    const auto mistake = [&line](const QString &text) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = text;
        return false;
    };
    line.detection.diameter = defaultProposalDiameter();
    if (p.parser.isSet(p.diameter)) {
        bool number = false;
        // toInt clears number for text such as "12.5" or "abc" and for values that do not fit an
        // int, so those are refused along with diameters that are too small.
        line.detection.diameter = p.parser.value(p.diameter).toInt(&number);
        if (!number || line.detection.diameter < DetectionSettings::MinDiameter)
            return mistake(CommandLine::tr("--diameter takes a whole number of pixels from %1, not '%2'.")
                               .arg(DetectionSettings::MinDiameter)
                               .arg(p.parser.value(p.diameter)));
    }
    // Without --objects, line.objects stays empty, and printProposals takes the polarity guessed
    // from the picture.
    if (p.parser.isSet(p.objects)) {
        const QString value = p.parser.value(p.objects);
        if (value == QLatin1String("bright"))
            line.objects = ObjectPolarity::BrightOnDark;
        else if (value == QLatin1String("dark"))
            line.objects = ObjectPolarity::DarkOnBright;
        else
            return mistake(CommandLine::tr("--objects takes bright or dark, not '%1'.").arg(value));
    }
    if (p.parser.isSet(p.channel)) {
        static const std::pair<const char *, PictureChannel> channels[] = {{"brightness", PictureChannel::Brightness},
                                                                          {"red", PictureChannel::Red},
                                                                          {"green", PictureChannel::Green},
                                                                          {"blue", PictureChannel::Blue}};
        // The comparison is exact, so "Red" is refused. The words are not translated, as scripts
        // depend on them.
        const QString value = p.parser.value(p.channel);
        const auto named = std::find_if(std::begin(channels), std::end(channels),
                                        [&](const auto &c) { return value == QLatin1String(c.first); });
        if (named == std::end(channels))
            return mistake(CommandLine::tr("--channel takes brightness, red, green or blue, not '%1'.").arg(value));
        line.detection.channel = named->second;
    }
    if (p.parser.isSet(p.sensitivity)) {
        // Without --sensitivity the value that DetectionSettings starts with stays in force.
        bool number = false;
        line.detection.sensitivity = p.parser.value(p.sensitivity).toInt(&number);
        if (!number || line.detection.sensitivity < DetectionSettings::MinSensitivity ||
            line.detection.sensitivity > DetectionSettings::MaxSensitivity)
            return mistake(CommandLine::tr("--sensitivity takes a whole number from %1 to %2, not '%3'.")
                               .arg(DetectionSettings::MinSensitivity)
                               .arg(DetectionSettings::MaxSensitivity)
                               .arg(p.parser.value(p.sensitivity)));
    }
    return true;
}

// Finds the objects on the picture as the Propose markers dialog does and writes them to standard
// output as a marker text file of class R markers; the exit code.
int printProposals(const CommandLine &line)
{
    const QString path = localFileOfArgument(line.picture);
    ReadingNotes notes;
    SamplePicture read = readPictureFile(path, &notes);
    // A file that ends early still gives a picture to search, so this is only a notice. It goes to
    // standard error, as standard output must hold nothing but the marker text.
    if (notes.endsEarly)
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(CodecMessages::fileEndsEarlyNotice(path)));
    // The picture as the window shows it on opening, which is what the dialog searches.
    ImageLayers shown;
    // The samples are moved out, so read.samples must not be used after this.
    setPictureSamples(shown, std::move(read.samples));
    const QImage &picture = shown.base;
    // The picture's size is first known here, and the check has to come before the search that
    // uses the diameter.
    checkObjectDiameter(line.detection.diameter, picture.size());
    DetectionSettings settings = line.detection;
    // The guess looks at the same channel as the search, so that channel must already be in
    // settings.
    settings.objects = line.objects.value_or(guessObjectPolarity(picture, settings.channel));
    // The markers as a window just opened on the picture would add them: the size markers have when
    // the program starts, as many as its store holds.
    const MarkerStore store;
    std::vector<Marker> markers;
    // The new store has no markers to keep away from, so this call serves to turn the detected
    // points into centres of class R.
    for (const MarkerCentre &c : proposalsAwayFromMarkers(detectObjects(picture, settings), store, MarkerClass::R,
                                                          settings.diameter)) {
        // Objects beyond the store's limit are left out, the last ones in the order of detection.
        if (markers.size() == size_t(MarkerStore::MaxMarkers))
            break;
        markers.push_back(store.markerCentredOn(c.cls, QPoint(c.x, c.y), picture.size()));
    }
    const QByteArray text = markerFileText(path, markers, store.markerSize());
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    // Output may wait in the buffer until the flush, so a full disk or a closed pipe can show up
    // only here; it then gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// --convert and --measure, read into line; false when the command line asks for neither.
bool readExchangeCommand(const Parser &p, const QStringList &positional, CommandLine &line)
{
    // Returns true, unlike its namesake in readProposalOptions: a mistake settles the line too,
    // and readCommandLine must return it instead of reading on.
    const auto mistake = [&line](const QString &text) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = text;
        return true;
    };
    const bool converting = p.parser.isSet(p.convert);
    const bool measuring = p.parser.isSet(p.measure);
    // No other command takes --names or --size, so without these two commands either option is a
    // mistake. This also covers a start with a window.
    if (!converting && !measuring) {
        if (p.parser.isSet(p.names))
            return mistake(CommandLine::tr("--names belongs to --convert or --measure."));
        if (p.parser.isSet(p.size))
            return mistake(CommandLine::tr("--size belongs to --measure."));
        return false;
    }
    // Each option set adds 1, so --convert together with --compare gives 2 and is refused.
    if (int(converting) + int(measuring) + int(p.parser.isSet(p.compare)) + int(p.parser.isSet(p.propose)) > 1)
        return mistake(CommandLine::tr("--compare, --propose, --convert and --measure go one at a time."));
    // These options belong to --compare and --propose. They are refused rather than ignored, so
    // that a user does not believe they had an effect.
    for (const QCommandLineOption *option : {&p.radius, &p.diameter, &p.objects, &p.channel, &p.sensitivity}) {
        if (p.parser.isSet(*option))
            return mistake(CommandLine::tr("--%1 does not go with --convert or --measure.").arg(option->names().constFirst()));
    }
    if (p.parser.isSet(p.names)) {
        // A list that cannot be read gives no value at all, so line.names is never set from half a
        // list.
        const auto names = classNamesFromList(p.parser.value(p.names));
        if (!names)
            return mistake(CommandLine::tr("--names takes names as in \"R=Ki-67 positive,G=negative\", not '%1'.")
                               .arg(p.parser.value(p.names)));
        line.names = *names;
    }
    // Both commands take exactly two names, and this check makes the indexing below valid.
    if (positional.size() != 2)
        return mistake(converting ? CommandLine::tr("--convert takes two marker files, %1 and %2; %3 given.")
                                        .arg(convertedName(), writtenName())
                                        .arg(positional.size())
                                  : CommandLine::tr("--measure takes a picture and a marker file; %1 given.")
                                        .arg(positional.size()));
    if (converting) {
        // Converting copies centres and has no use for a size, though --size passed the earlier
        // check because a command was given.
        if (p.parser.isSet(p.size))
            return mistake(CommandLine::tr("--size belongs to --measure."));
        line.use = CommandLine::Use::Convert;
        line.input = positional[0];
        line.output = positional[1];
        return true;
    }
    line.use = CommandLine::Use::Measure;
    // The picture comes first and the markers second, while for --convert line.input is the first
    // name.
    line.picture = positional[0];
    line.input = positional[1];
    // Set before the option is looked at, so it stays when --size is absent.
    line.markerSize = MarkerStore::InitialMarkerSize;
    if (p.parser.isSet(p.size)) {
        bool number = false;
        line.markerSize = p.parser.value(p.size).toInt(&number);
        if (!number || line.markerSize < MinMeasuredMarkerSize || line.markerSize > MaxMeasuredMarkerSize)
            return mistake(CommandLine::tr("--size takes a whole number of pixels from %1 to %2, not '%3'.")
                               .arg(MinMeasuredMarkerSize)
                               .arg(MaxMeasuredMarkerSize)
                               .arg(p.parser.value(p.size)));
    }
    return true;
}

// The marker file's type by its name; "not known" otherwise.
MarkerFileType markerFileTypeOrFail(const QString &path)
{
    const auto type = markerFileTypeOf(path);
    if (!type)
        throw ExchangeMessages::unknownType(path);
    return *type;
}

// Rewrites the markers of one file into another, each of the type its name gives; nothing is
// written unless the whole input was read. The exit code.
int convertMarkerFile(const CommandLine &line)
{
    const QString input = localFileOfArgument(line.input);
    const QString output = localFileOfArgument(line.output);
    // Both types are settled before the input is read, so an output name of unknown type fails
    // without any work done.
    const MarkerFileType inputType = markerFileTypeOrFail(input);
    const MarkerFileType outputType = markerFileTypeOrFail(output);
    MarkerFileNotes notes;
    const std::vector<MarkerCentre> markers = readMarkerExchangeFile(input, inputType, line.names, &notes);
    // Markers the reader left out are reported on standard error, but the conversion goes on and
    // still ends with exit code 0.
    if (notes.leftOutAny())
        std::fprintf(stderr, "%s: %s: %s\n", qPrintable(programName()), qPrintable(input),
                     qPrintable(ExchangeMessages::leftOutNotice(notes.otherTypes, notes.otherSlices)));
    // The picture's name found in the input is passed on, so the new file refers to the same
    // picture.
    writeMarkerExchangeFile(output, outputType, notes.pictureFileName, markers, line.names);
    return 0;
}

// Prints what lies under each marker of the count on the picture's own samples; the exit code.
int printMeasurements(const CommandLine &line)
{
    const QString picturePath = localFileOfArgument(line.picture);
    const QString countPath = localFileOfArgument(line.input);
    // A name of unknown type is read as marker text here, where --convert would refuse it. The
    // markers are read before the picture, so a bad count fails before a large picture is loaded.
    const std::vector<MarkerCentre> markers =
        readMarkerExchangeFile(countPath, markerFileTypeOf(countPath).value_or(MarkerFileType::Text), line.names);
    ReadingNotes notes;
    const SamplePicture read = readPictureFile(picturePath, &notes);
    if (notes.endsEarly)
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName()),
                     qPrintable(CodecMessages::fileEndsEarlyNotice(picturePath)));
    // The measurements use the samples as read, without the ImageLayers step of printProposals,
    // which prepares them for display.
    const QByteArray table = markerMeasurementsCsv(read.samples, markers, line.markerSize, line.names);
    std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// A failure of a command that opens no window, on one line of standard error, naming its file.
void printFailure(const AppError &e)
{
    // These commands work with two files, so the name tells which one failed. An error without a
    // file name prints its message alone.
    const QString message = e.fileName().isEmpty() ? e.message() : e.fileName() + QStringLiteral(": ") + e.message();
    QString oneLine = message;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(oneLine));
}

} // namespace

// The order of the checks matters. Help and version win over wrong combinations of options, but
// not over an option the parser does not know, as parsing comes first. Each command that is
// recognised returns from its own branch, so a later check can treat a leftover option as one
// without its command.
CommandLine readCommandLine(const QStringList &arguments)
{
    QStringList ours;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        bool takesValue = false;
        // The first argument is the program's name, which the parser expects and skips, so it is
        // always kept.
        if (k > 0 && isWindowSystemOption(arguments[k], &takesValue)) {
            // Skips the option's value as well: in "-style fusion a.png" the word "fusion" would
            // otherwise be taken for a second picture.
            k += takesValue ? 1 : 0;
            continue;
        }
        ours << arguments[k];
    }
    Parser p;
    CommandLine line;
    // parse only reports an error, whereas process would print it and end the program itself. Here
    // the caller decides when to answer.
    if (!p.parser.parse(ours)) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = p.parser.errorText();
        return line;
    }
    // Adding the help option also registers --help-all, so both are looked for.
    if (p.parser.isSet(QStringLiteral("help")) || p.parser.isSet(QStringLiteral("help-all"))) {
        line.use = CommandLine::Use::Help;
        return line;
    }
    if (p.parser.isSet(QStringLiteral("version"))) {
        line.use = CommandLine::Use::Version;
        return line;
    }
    const QStringList positional = p.parser.positionalArguments();
    // True means the line is settled, as a command or as a mistake; the checks below then do not
    // apply.
    if (readExchangeCommand(p, positional, line))
        return line;
    if (p.parser.isSet(p.compare) && p.parser.isSet(p.propose)) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = CommandLine::tr("--compare and --propose go one at a time.");
        return line;
    }
    if (p.regionCountOptions.anySet(p.parser)) {
        // The options of region counts may be set without the command itself; that case goes on to
        // read as well, which receives the whole line.
        if (p.regionCountOptions.isSet(p.parser) && (p.parser.isSet(p.compare) || p.parser.isSet(p.propose))) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = CommandLine::tr("--region-counts goes alone, without --compare or --propose.");
            return line;
        }
        p.regionCountOptions.read(p.parser, positional, line);
        return line;
    }
    if (p.parser.isSet(p.propose)) {
        line.use = CommandLine::Use::Propose;
        if (positional.size() != 1) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = CommandLine::tr("--propose takes one picture; %1 given.").arg(positional.size());
            return line;
        }
        line.picture = positional[0];
        if (p.parser.isSet(p.radius)) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = CommandLine::tr("--radius belongs to --compare.");
            return line;
        }
        // The result can be ignored, since a mistake has already changed line.use from Propose to
        // Mistake.
        readProposalOptions(p, line);
        return line;
    }
    // --propose has returned above, so any of these options found here stands without its command.
    for (const QCommandLineOption *option : {&p.diameter, &p.objects, &p.channel, &p.sensitivity}) {
        if (p.parser.isSet(*option)) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = CommandLine::tr("--%1 belongs to --propose.").arg(option->names().constFirst());
            return line;
        }
    }
    if (p.parser.isSet(p.compare)) {
        line.use = CommandLine::Use::Compare;
        line.radius = defaultCommandLineRadius();
        if (positional.size() != 2) {
            line.use = CommandLine::Use::Mistake;
            line.mistake = CommandLine::tr("--compare takes two marker text files, %1 and %2; %3 given.")
                               .arg(referenceName(), countName())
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
                line.mistake = CommandLine::tr("--radius takes a number of pixels from 0 to %1, not '%2'.")
                                   .arg(MaxComparisonRadius)
                                   .arg(p.parser.value(p.radius));
            }
        }
        return line;
    }
    if (p.parser.isSet(p.radius)) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = CommandLine::tr("--radius belongs to --compare.");
        return line;
    }
    if (positional.size() > 1) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = CommandLine::tr("one picture at most, %1 given.").arg(positional.size());
        return line;
    }
    // value(0) gives an empty string when no picture is named, where an index would be out of
    // range. line.use keeps the value it was constructed with.
    line.picture = positional.value(0);
    return line;
}

// Returns the program's exit code: 0 when the work is done, 1 on a failure or a mistake.
// Use::Window has no work here and also ends in 1, so the caller should handle that use itself.
int answerWithoutWindow(const CommandLine &line)
{
    // Needed for the help text only; CommandLine does not carry the parser it was read with, so a
    // new one is made.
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
            // Each file has its own inner try, so that the message can say which of the two could
            // not be read. The error thrown from the inner handler is caught by the outer one,
            // which prints it.
            try {
                reference = readMarkerCentres(line.reference);
            } catch (const AppError &e) {
                throw StudyMessages::countUnreadable(line.reference, e.message());
            }
            try {
                count = readMarkerCentres(line.count);
            } catch (const AppError &e) {
                throw StudyMessages::countUnreadable(line.count, e.message());
            }
            CountComparison comparison(std::move(reference), line.radius);
            // CountComparison compares a reference with the markers of a window; here the second
            // file's count takes the window's place.
            comparison.setWindowMarkers(count);
            std::array<AgreementCounts, MarkerClassCount> classes;
            for (MarkerClass c : AllMarkerClasses)
                classes[size_t(classIndex(c))] = comparison.counts(c);
            // The radius is taken from the comparison, so the table states the one it was made
            // with.
            const QByteArray table = comparisonTable(classes, comparison.radius());
            std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        } catch (const AppError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(e.message()));
            return 1;
        }
    case CommandLine::Use::Propose:
        try {
            return printProposals(line);
        } catch (const AppError &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(e.message()));
            return 1;
        } catch (const std::bad_alloc &) {
            // A large picture may not fit in memory. Uncaught, the exception would abort the
            // program instead of giving a message and exit code 1.
            std::fprintf(stderr, "%s: %s\n", qPrintable(programName()), qPrintable(AppError::outOfMemory().message()));
            return 1;
        }
    case CommandLine::Use::Convert:
    case CommandLine::Use::Measure:
        try {
            // The two commands share their handlers, which name the file concerned through
            // printFailure.
            return line.use == CommandLine::Use::Convert ? convertMarkerFile(line) : printMeasurements(line);
        } catch (const AppError &e) {
            printFailure(e);
            return 1;
        } catch (const std::bad_alloc &) {
            printFailure(AppError::outOfMemory());
            return 1;
        }
    case CommandLine::Use::RegionCounts:
        return printRegionCounts(line);
    case CommandLine::Use::Mistake:
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName()),
                     qPrintable(CommandLine::tr("%1 Try --help.").arg(line.mistake)));
        return 1;
    case CommandLine::Use::Window:
        break;
    }
    return 1;
}

// Returns a cleaned absolute path for a file name or a file URL. It throws for a URL that names no
// file on this machine, so callers need a handler around it, as answerWithoutWindow and runGuarded
// provide.
QString localFileOfArgument(const QString &argument)
{
    // "scheme:/..." is a URL; any other name, also one with a colon in it, is a file name.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:/"));
    if (url.match(argument).hasMatch()) {
        QUrl file(argument);
        if (file.host() == QLatin1String("localhost"))
            file.setHost(QString());
        if (!file.isValid() || !file.isLocalFile() || !file.host().isEmpty())
            throw FileMessages::cannotOpenFile(argument);
        // The path's bytes as the URL gives them (a file name need not be UTF-8).
        return QDir::cleanPath(nameFromFileUrl(file));
    }
    // A relative name is resolved against the current directory at the time of this call; an
    // absolute one stays as it is. "." and ".." are folded away, so "a/../b.png" ends in "b.png".
    return QDir::cleanPath(QDir::current().absoluteFilePath(argument));
}

// The path is worked out inside runGuarded as well, because a bad URL makes localFileOfArgument
// throw.
void openPictureArgument(MainWindow &window, const QString &argument)
{
    window.runGuarded([&] {
        const QString path = localFileOfArgument(argument);
        struct stat st;
        // Asks the system with the name's native bytes, as the name need not be UTF-8. stat
        // follows links, so a link to a folder opens as a study. When stat fails, as for a missing
        // file, the path goes to openImageFile.
        if (::stat(nativeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            window.openStudyFolder(path);
        else
            window.openImageFile(path);
    });
}

} // namespace spotra
