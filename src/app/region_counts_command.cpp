/*
 * Turns the options of a region count into a request and answers it with a CSV table on standard
 * output. RegionCountsOptions::read fills the request inside the CommandLine, or makes the line a
 * mistake, and printRegionCounts later works from that CommandLine alone, without the parser. A
 * folder goes to studyTable, which walks the study's pictures, and another target to pictureTable;
 * both put one header before the rows pictureRecords makes. Failures climb as exceptions to
 * printRegionCounts, and as the table is complete before its first byte is written, a failed count
 * prints no part of it.
 */
#include "region_counts_command.h"

#include "controllers/study.h"
#include "controllers/study_messages.h"
#include "controllers/study_regions.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "workspace_files/comparison_table.h"
#include "workspace_files/picture_facts.h"
#include "workspace_files/region_counts_csv.h"
#include "workspace_files/regions_geojson.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace spotra {

namespace {

// These names are looked up at each call, not kept in statics: main reads the command line once
// before the translation is in place and again after it.
QString targetName() { return CommandLine::tr("TARGET", "the help's name of the folder or picture of --region-counts"); }
QString markersName() { return CommandLine::tr("MARKERS", "the help's name of the value of --markers"); }
QString regionsName() { return CommandLine::tr("REGIONS", "the help's name of the value of --regions"); }
QString spacingName() { return CommandLine::tr("SPACING", "the help's name of the value of --grid"); }
QString sizeName() { return CommandLine::tr("SIZE", "the help's name of the value of --scale"); }
QString unitName() { return CommandLine::tr("UNIT", "the help's name of the value of --density-unit"); }

// Follows symbolic links, so a link to a folder is a folder. A path that cannot be looked up gives
// false and is then treated as a picture.
bool isFolder(const QString &path)
{
    // The word struct is needed, as stat is also the name of the function called below.
    struct stat st;
    return ::stat(nativeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void print(FILE *to, const QString &text)
{
    // One line, whatever the message holds.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(to, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(line));
}

// The scale a picture is counted with: the one given, else its regions file's, else its own.
std::optional<PictureScale> scaleOf(const std::optional<PictureScale> &given, const RegionsFile &regions,
                                    const PictureFacts &facts)
{
    // The first scale present wins; with none the result stays empty, which later selects the
    // density unit for pictures without a scale.
    return given ? given : regions.scale ? regions.scale : facts.scale;
}

// The rows of one picture, without the header, so that a study can join the rows of many under a
// single one.
QByteArray pictureRecords(const CommandLine &line, const QString &name, const QString &picture,
                          const std::vector<MarkerCentre> &markers, const RegionsFile &regions,
                          const std::optional<PictureScale> &given)
{
    const PictureFacts facts = readPictureFacts(picture);
    const std::optional<PictureScale> scale = scaleOf(given, regions, facts);
    const QSize size = pictureSizeOf(picture, facts);
    return regionCountsRecords(name, countRows(size, markers, regions.regions, line.regionCounts.grid), scale,
                               line.regionCounts.densityUnit.value_or(defaultAreaUnit(scale.has_value())));
}

QByteArray studyTable(const CommandLine &line, const QString &folder)
{
    // Written once, before the loop: a study with no picture left to count gives a table of the
    // header alone.
    QByteArray table = regionCountsHeader();
    const Study study = Study::open(folder);
    for (int i = 0; i < study.size(); ++i) {
        const StudyPicture &picture = study.picture(i);
        // A picture whose file is gone gets no rows and does not stop the table.
        if (picture.pictureGone)
            continue;
        // The count as the study listed it: its count file with the highest number (read directly,
        // without listing the count folder again for every picture).
        std::vector<MarkerCentre> markers;
        // One unreadable count ends the whole table; passed on, its empty marker list would look
        // like a count of zero.
        if (picture.state == CountState::Unreadable)
            throw StudyMessages::countUnreadable(study.countSource(i), picture.unreadableReason);
        // In the remaining states markers stays empty, so a picture not yet counted still gets its
        // rows, with no markers in them.
        if (picture.state == CountState::Counted) {
            try {
                markers = readMarkerCentres(study.countSource(i));
            } catch (const AppError &e) {
                throw StudyMessages::countUnreadable(study.countSource(i), e.message());
            }
        }
        const QString regionsPath = studyRegionsFile(study, i);
        // Made anew for each picture, so that no regions or scale carry over from the one before;
        // a missing regions file is no error.
        RegionsFile regions;
        if (QFileInfo::exists(regionsPath))
            regions = readRegionsFile(regionsPath);
        table += pictureRecords(line, picture.name, study.picturePath(i), markers, regions, std::nullopt);
    }
    return table;
}

QByteArray pictureTable(const CommandLine &line, const QString &picture)
{
    std::vector<MarkerCentre> markers;
    if (!line.regionCounts.markers.isEmpty()) {
        // Resolved outside the try, so that a bad URL keeps its own message and is not reported as
        // an unreadable count.
        const QString path = localFileOfArgument(line.regionCounts.markers);
        try {
            markers = readMarkerCentres(path);
        } catch (const AppError &e) {
            throw StudyMessages::countUnreadable(path, e.message());
        }
    }
    RegionsFile regions;
    if (!line.regionCounts.regions.isEmpty())
        regions = readRegionsFile(localFileOfArgument(line.regionCounts.regions));
    return regionCountsHeader() + pictureRecords(line, QFileInfo(picture).fileName(), picture, markers, regions,
                                                 line.regionCounts.scale);
}

} // namespace

// The option regionCounts has no value name and is thus a plain flag: its target is a positional
// argument, and "--region-counts --grid 50 a.png" is read as intended. The other five each take a
// value.
RegionCountsOptions::RegionCountsOptions()
    : regionCounts(QStringLiteral("region-counts"),
                   CommandLine::tr("Print the markers counted in each region, on the whole picture and in each grid "
                                   "cell, with the areas and the densities, as CSV: --region-counts %1, a study "
                                   "folder (its counts, regions and scales as the study keeps them) or a picture.")
                       .arg(targetName())),
      markers(QStringLiteral("markers"),
              CommandLine::tr("With --region-counts of a picture: the marker text file %1 counted.").arg(markersName()),
              markersName()),
      regions(QStringLiteral("regions"),
              CommandLine::tr("With --region-counts of a picture: the regions file %1 (GeoJSON) counted in.")
                  .arg(regionsName()),
              regionsName()),
      grid(QStringLiteral("grid"),
           CommandLine::tr("With --region-counts: count in the cells of a grid of %1 pixels too.").arg(spacingName()),
           spacingName()),
      scale(QStringLiteral("scale"),
            CommandLine::tr("With --region-counts of a picture: the size %1 of a pixel, a number and nm, um, mm, cm "
                            "or m (as 0.25um), instead of the one the picture or its regions file states.")
                .arg(sizeName()),
            sizeName()),
      densityUnit(QStringLiteral("density-unit"),
                  CommandLine::tr("With --region-counts: the area %1 densities are given per: mm2, um2, cm2, m2, ha "
                                  "or mpx (default mm2 for a picture with a scale, mpx for one without).")
                      .arg(unitName()),
                  unitName())
{
}

void RegionCountsOptions::addTo(QCommandLineParser &parser) const
{
    // Pointers, as a braced list of the options themselves would copy them. A new option has to
    // join this list, the one in anySet and those in read that apply to it.
    for (const QCommandLineOption *option : {&regionCounts, &markers, &regions, &grid, &scale, &densityUnit})
        parser.addOption(*option);
}

bool RegionCountsOptions::anySet(const QCommandLineParser &parser) const
{
    for (const QCommandLineOption *option : {&regionCounts, &markers, &regions, &grid, &scale, &densityUnit})
        if (parser.isSet(*option))
            return true;
    return false;
}

// The checks run in order and the first mistake ends the reading. Request fields filled by then
// stay filled, so use has to be looked at before them.
void RegionCountsOptions::read(const QCommandLineParser &parser, const QStringList &positional, CommandLine &line) const
{
    const auto mistake = [&line](const QString &text) {
        line.use = CommandLine::Use::Mistake;
        line.mistake = text;
    };
    if (!parser.isSet(regionCounts)) {
        // The list's order decides which option is named: "--grid 50 --markers m.txt" without
        // --region-counts complains of --markers.
        for (const QCommandLineOption *option : {&markers, &regions, &grid, &scale, &densityUnit})
            if (parser.isSet(*option))
                return mistake(CommandLine::tr("--%1 belongs to --region-counts.").arg(option->names().constFirst()));
    }
    if (positional.size() != 1)
        return mistake(CommandLine::tr("--region-counts takes one folder or picture, %1; %2 given.")
                           .arg(targetName())
                           .arg(positional.size()));
    line.use = CommandLine::Use::RegionCounts;
    RegionCountsRequest &request = line.regionCounts;
    request.target = positional[0];
    // An option that is not given has an empty value, which pictureTable takes as no file.
    request.markers = parser.value(markers);
    request.regions = parser.value(regions);
    if (parser.isSet(grid)) {
        bool number = false;
        const int spacing = parser.value(grid).toInt(&number);
        // "0", "-5", "2.5", an empty value and a number too large for an int all end here.
        if (!number || spacing < 1)
            return mistake(
                CommandLine::tr("--grid takes a whole number of pixels from 1, not '%1'.").arg(parser.value(grid)));
        request.grid = spacing;
    }
    if (parser.isSet(scale)) {
        request.scale = parsePixelSize(parser.value(scale));
        if (!request.scale)
            return mistake(ScaleMessages::notAPixelSize(parser.value(scale)));
    }
    if (parser.isSet(densityUnit)) {
        request.densityUnit = areaUnitFromCode(parser.value(densityUnit));
        if (!request.densityUnit)
            return mistake(CommandLine::tr("--density-unit takes mm2, um2, cm2, m2, ha or mpx, not '%1'.")
                               .arg(parser.value(densityUnit)));
    }
    // A folder is counted as its study keeps it: its own markers, regions and scales.
    bool folder = false;
    try {
        folder = isFolder(localFileOfArgument(request.target));
    } catch (const AppError &) {
        // The name is looked at again, and refused, when the table is made.
    }
    if (folder) {
        // The options grid and densityUnit are not in this list, as they apply to each picture of
        // a folder too.
        for (const QCommandLineOption *option : {&markers, &regions, &scale})
            if (parser.isSet(*option))
                return mistake(CommandLine::tr("--%1 belongs to --region-counts of a picture, not of a folder.")
                                   .arg(option->names().constFirst()));
    }
}

int printRegionCounts(const CommandLine &line)
{
    try {
        const QString target = localFileOfArgument(line.regionCounts.target);
        const QByteArray table = isFolder(target) ? studyTable(line, target) : pictureTable(line, target);
        std::fwrite(table.constData(), 1, size_t(table.size()), stdout);
        // Flushing here brings out a write error, such as a full disk, while the exit code can
        // still tell of it.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const AppError &e) {
        print(stderr, e.fileName().isEmpty() ? e.message() : e.message() + QLatin1String(": ") + e.fileName());
        return 1;
    } catch (const std::bad_alloc &) {
        print(stderr, AppError::outOfMemory().message());
        return 1;
    }
}

} // namespace spotra
