#pragma once

#include "analysis/object_detector.h"
#include "model/picture_scale.h"
#include "workspace_files/class_names.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

namespace spotra {

class MainWindow;

// What "--region-counts FOLDER|PICTURE" asks for: the folder or picture as given, and for a picture
// its marker text file, its regions file and its scale where given; the grid's spacing and the
// area unit of the densities where given.
struct RegionCountsRequest {
    QString target;
    QString markers;
    QString regions;
    std::optional<int> grid;
    std::optional<PictureScale> scale;
    std::optional<AreaUnit> densityUnit;
};

// What the command line asks for: "Spotra [options] [picture]" opens the window (with the picture);
// --help, --version, "--compare REFERENCE COUNT [--radius R]" and "--propose PICTURE [--diameter D]
// [--objects bright|dark] [--channel brightness|red|green|blue] [--sensitivity S]" answer in the
// terminal and end, as does a mistake (with a message and exit code 1). Those answers need no display.
// So do "--convert IN OUT [--names LIST]", which rewrites a marker file in the type OUT's name gives,
// and "--measure PICTURE COUNT [--size S] [--names LIST]", which prints what lies under each marker.
struct CommandLine {
    enum class Use { Window, Help, Version, Compare, Propose, Convert, Measure, RegionCounts, Mistake };
    Use use = Use::Window;
    // Window: the picture argument as given, or empty. Propose: the picture searched.
    QString picture;
    // Propose: the search's settings, the Propose markers dialog's where not given; the objects'
    // polarity, when not given, is guessed from the picture as the dialog does.
    DetectionSettings detection;
    std::optional<ObjectPolarity> objects;
    // Compare: the two marker text files and the radius.
    QString reference;
    QString count;
    double radius = 0;
    // Convert: the marker files read and written. Measure: the picture (in picture) and its count.
    QString input;
    QString output;
    // Convert and Measure: the classes' names; Measure: the markers' size.
    ClassNames names;
    int markerSize = 0;
    // RegionCounts: what is counted.
    RegionCountsRequest regionCounts;
    // Mistake: what is wrong.
    QString mistake;

    bool opensWindow() const { return use == Use::Window; }

    // The help and the mistakes are in the user's language where the program has a translation.
    Q_DECLARE_TR_FUNCTIONS(spotra::CommandLine)
};

// The radius of a comparison on the command line when none is given: half the size a marker has
// when the program starts, as the marker text file keeps no size.
double defaultCommandLineRadius();

// The objects' diameter of a proposal on the command line when none is given: the Propose markers
// dialog's first one, the size markers have when the program starts.
int defaultProposalDiameter();

// Reads the program's arguments (the program's name first). Qt's own options for the window system
// (-platform, -style, ...) are passed over; the window's application object takes them.
CommandLine readCommandLine(const QStringList &arguments);

// Gives the answer of a command line that opens no window on standard output or standard error;
// returns the exit code. Needs an application object, of any kind.
int answerWithoutWindow(const CommandLine &line);

// The local file a picture argument names: a name made absolute against the current folder, or the
// path of a file:// URL (the form a launcher may pass). A URL of another scheme or of another host
// names no file that can be opened here, and throws AppError's "Cannot open file".
QString localFileOfArgument(const QString &argument);

// Opens the picture argument in the window as File > Open image would, or a folder as File > Open
// folder would; a failure is shown in the error box and leaves the window as it was.
void openPictureArgument(MainWindow &window, const QString &argument);

} // namespace spotra
