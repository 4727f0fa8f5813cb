#pragma once

#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace spotra {

// The options of "--region-counts FOLDER|PICTURE [--markers M] [--regions R] [--grid S] [--scale P]
// [--density-unit U]" in the command line's parser.
struct RegionCountsOptions {
    RegionCountsOptions();
    void addTo(QCommandLineParser &parser) const;
    // Whether --region-counts or one of its options is given.
    bool anySet(const QCommandLineParser &parser) const;
    bool isSet(const QCommandLineParser &parser) const { return parser.isSet(regionCounts); }
    // Reads the request into line (use RegionCounts), or a mistake (use Mistake).
    void read(const QCommandLineParser &parser, const QStringList &positional, CommandLine &line) const;

    QCommandLineOption regionCounts, markers, regions, grid, scale, densityUnit;
};

// Writes the region counts table of the request to standard output, or a one-line message to
// standard error; returns the exit code.
int printRegionCounts(const CommandLine &line);

} // namespace spotra
