// Studies: opening a folder of 1000 pictures with a count file each and filling the panel,
// exporting the summary, and stepping to the next picture of 24 MP JPEGs with 10000 markers
// against opening the same picture with Open image.

#include "bench_support.h"

#include "files/jpeg_file.h"
#include "model/workspace.h"
#include "window/study_panel.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/picture_file.h"
#include "controllers/study_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>

using namespace spotra;
using namespace spotra::bench;

namespace {

constexpr int StudyPictures = 1000;
constexpr int MarkersPerCount = 100;
constexpr int StepMarkers = 10000;
constexpr int StepWidth = 6000, StepHeight = 4000; // 24 MP

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

std::vector<Marker> someMarkers(int count, int width, int height, std::uint32_t seed)
{
    std::vector<Marker> markers;
    markers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::uint32_t h = hash2(std::uint32_t(i), seed);
        markers.push_back({AllMarkerClasses[h % 4], std::int32_t(h % std::uint32_t(width)),
                           std::int32_t((h >> 12) % std::uint32_t(height))});
    }
    return markers;
}

// 1000 pictures (small files: listing decodes none, so their content does not matter) with a
// count file of 100 markers each.
const QString &bigStudy()
{
    static const QString folder = [] {
        const QString path = scratch().filePath(QStringLiteral("study1000"));
        QDir().mkpath(path + QStringLiteral("/spotra-counts"));
        QImage tiny(8, 8, QImage::Format_RGB888);
        tiny.fill(Qt::gray);
        for (int i = 0; i < StudyPictures; ++i) {
            const QString name = QStringLiteral("field_%1.jpg").arg(i + 1);
            tiny.save(path + QLatin1Char('/') + name, "JPEG");
            QFile count(path + QStringLiteral("/spotra-counts/") + name + QStringLiteral(".txt"));
            count.open(QIODevice::WriteOnly);
            count.write(markerFileText(path + QLatin1Char('/') + name,
                                       someMarkers(MarkersPerCount, 2000, 1500, std::uint32_t(i)), 10));
        }
        return path;
    }();
    return folder;
}

// Opens the study and shows it in the panel, all rows laid out and drawn once.
void BM_StudyOpenAndFillPanel(benchmark::State &state)
{
    const QString folder = bigStudy();
    Workspace ws;
    ws.reset();
    StudyPanel panel;
    panel.resize(400, 600);
    panel.show();
    runManual(state, [&] {
        StudySession session(ws, Study::open(folder));
        panel.setSession(&session);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel.grab());
        panel.setSession(nullptr);
    });
    state.counters["pictures"] = StudyPictures;
}
BENCHMARK(BM_StudyOpenAndFillPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StudyExportSummary(benchmark::State &state)
{
    const Study study = Study::open(bigStudy());
    const QString path = scratch().filePath(QStringLiteral("summary.csv"));
    runManual(state, [&] { study.exportSummary(path); });
    state.counters["pictures"] = StudyPictures;
}
BENCHMARK(BM_StudyExportSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Two 24 MP JPEGs, each with a count of 10000 markers.
const QString &stepStudy()
{
    static const QString folder = [] {
        const QString path = scratch().filePath(QStringLiteral("step"));
        QDir().mkpath(path + QStringLiteral("/spotra-counts"));
        const QImage picture = texturedPicture(StepWidth, StepHeight);
        for (const char *name : {"a.jpg", "b.jpg"}) {
            const QString file = path + QLatin1Char('/') + QLatin1String(name);
            writeJpegFile(file, picture.size(), [&](const QRect &area, QImage &band) {
                for (int y = 0; y < area.height(); ++y)
                    std::memcpy(band.scanLine(y), picture.constScanLine(area.top() + y), size_t(picture.width()) * 3);
            });
            QFile count(path + QStringLiteral("/spotra-counts/") + QLatin1String(name) + QStringLiteral(".txt"));
            count.open(QIODevice::WriteOnly);
            count.write(markerFileText(file, someMarkers(StepMarkers, StepWidth, StepHeight, 7), 10));
        }
        return path;
    }();
    return folder;
}

// Next picture after a change to the markers: the count of the picture left is written, the next
// picture read with its count. x_open compares with opening the same picture by Open image;
// extra_ms is the difference of the best runs of the two (the goal: at most 10 ms).
void BM_StudyStepNext(benchmark::State &state)
{
    const QString folder = stepStudy();
    Workspace ws;
    ws.reset();
    StudySession session(ws, Study::open(folder));
    session.openPicture(0);
    const Lap open = runBestLap(state, [&] {}, [&] {
        openPictureFile(ws, folder + QStringLiteral("/b.jpg"));
    });
    int next = 1;
    Lap step{1e300, 1e300};
    session.openPicture(0);
    for (int i = 0; i < 5; ++i) {
        ws.addMarker(MarkerClass::R, 10, 10); // a change: the count is written on leaving
        const Lap lap = timed([&] { session.openPicture(next); });
        step.cpu = std::min(step.cpu, lap.cpu);
        step.wall = std::min(step.wall, lap.wall);
        next = 1 - next;
    }
    state.counters["open_ms"] = open.cpu * 1e3;
    state.counters["step_ms"] = step.cpu * 1e3;
    state.counters["extra_ms"] = (step.cpu - open.cpu) * 1e3;
    state.counters["extra_wall_ms"] = (step.wall - open.wall) * 1e3;
    setRatio(state, "x_open", step.cpu, open.cpu);
}
BENCHMARK(BM_StudyStepNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The two parts of a step that a plain open does not have, alone: writing the count left and
// reading the next one (10000 markers each).
void BM_StudyCountWriteAndRead(benchmark::State &state)
{
    Study study = Study::open(stepStudy());
    const std::vector<Marker> markers = someMarkers(StepMarkers, StepWidth, StepHeight, 9);
    // The count left was read when its picture opened: what the write compares with.
    study.readCount(0);
    runManual(state, [&] {
        study.writeCount(0, markers, 10);
        benchmark::DoNotOptimize(study.readCount(1));
    });
}
BENCHMARK(BM_StudyCountWriteAndRead)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return spotra::bench::runBenchmarks(argc, argv);
}
