// The window as the user meets it with a 100-megapixel picture and 65535 markers: events go to
// the real widgets (offscreen platform) and each measurement lasts until the resulting repaints
// are done. The window is enlarged so its picture view shows about 1600 x 1000 pixels.
//
// Counters: paints = paint events of the picture view per iteration (proof that the repaint ran),
// painted_kpx = thousands of view pixels those paints covered per iteration.

#include "bench_support.h"
#include "support/encoded_pictures.h"
#include "codec_references.h"

#include "codecs/bmp_writer.h"
#include "codecs/jpeg_codec.h"
#include "workspace_files/marker_text.h"
#include "model/workspace.h"
#include "window/main_window.h"
#include "window/picture_scroll_area.h"
#include "window/prompts.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

using namespace spotra;

using namespace bench;

namespace {

// Answers every file and folder dialog with the name set last.
class PresetPrompts : public Prompts {
public:
    QString name;
    int errors = 0;
    bool runFileDialog(QWidget *, FileDialogState &dialog) override
    {
        dialog.fileName = name;
        return true;
    }
    bool runFolderDialog(QWidget *, const QString &, QString &folder) override
    {
        folder = name;
        return true;
    }
    void errorBox(QWidget *, const QString &, const QString &) override { ++errors; }
    void messageBox(QWidget *, const QString &, const QString &) override {}
};

// Counts the picture view's paint events and the pixels they cover.
class PaintCounter : public QObject {
public:
    int paints = 0;
    double pixels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

struct Window {
    Workspace ws;
    PresetPrompts prompts;
    MainWindow mainWindow{ws, QStringLiteral("Spotra"), prompts, nullptr, scratchPath("recovery.txt")};
    PaintCounter counter;
    int layout = -1;

    QWidget *view() const { return mainWindow.findChild<QWidget *>("pictureView"); }
    QAction *action(const char *name) const { return mainWindow.findChild<QAction *>(name); }
    PictureScrollArea *scrollArea() const { return mainWindow.findChild<PictureScrollArea *>("pictureScrollArea"); }

    Window()
    {
        view()->installEventFilter(&counter);
        mainWindow.show();
        // Grow the window until its view shows 1600 x 1000 (the tool strip and status bar stay).
        const QSize viewport = scrollArea()->viewport()->size();
        mainWindow.resize(mainWindow.size() + QSize(1600, 1000) - viewport);
        settle();
    }

    // Runs every pending event, including the repaints queued by the ones before.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    void showView()
    {
        scrollArea()->horizontalScrollBar()->setValue(View.left());
        scrollArea()->verticalScrollBar()->setValue(View.top());
        settle();
    }

    QRect visible() const
    {
        return QRect(QPoint(scrollArea()->horizontalScrollBar()->value(), scrollArea()->verticalScrollBar()->value()),
                     scrollArea()->viewport()->size());
    }

    void resetCounts()
    {
        counter.paints = 0;
        counter.pixels = 0;
    }
};

const QString &bigJpegFile()
{
    static const QString path = scratchFile("window-big.jpg", encodeJpeg(bigPicture()));
    return path;
}

// Made on first use, gone before the application object.
std::unique_ptr<Window> theWindow;

// The window with the 100 MP picture open and 65535 markers in the layout asked for, scrolled to
// View.
Window &window(int layout)
{
    std::unique_ptr<Window> &w = theWindow;
    if (!w) {
        w = std::make_unique<Window>();
        w->prompts.name = bigJpegFile();
        w->action("openImageAction")->trigger();
        w->settle();
    }
    if (w->layout != layout || w->ws.store().markerCount() != MarkerStore::MaxMarkers) {
        w->action("clearMarkersAction")->trigger();
        scatterMarkers(w->ws, layoutArea(layout), MarkerStore::MaxMarkers);
        w->layout = layout;
    }
    w->showView();
    w->resetCounts();
    return *w;
}

// The window for a benchmark whose argument is the marker layout.
Window &layoutWindow(const benchmark::State &state) { return window(int(state.range(0))); }

// Times step together with the events and repaints it causes.
template <typename Step>
void timeSettled(benchmark::State &state, Window &w, Step &&step)
{
    runManual(state, [&] {
        step();
        w.settle();
    });
}

void reportPaints(benchmark::State &state, const Window &w)
{
    const double n = double(state.iterations());
    state.counters["paints"] = w.counter.paints / n;
    state.counters["painted_kpx"] = w.counter.pixels / n / 1000.0;
}

// The paints, and the layout as the label, of a benchmark whose argument is the marker layout.
void reportLayoutPaints(benchmark::State &state, const Window &w)
{
    reportPaints(state, w);
    state.SetLabel(layoutName(int(state.range(0))));
}

void send(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &event);
}

// ---- commands ----

void BM_Window_OpenPicture(benchmark::State &state)
{
    Window &w = window(Spread);
    w.prompts.name = bigJpegFile();
    timeSettled(state, w, [&] { w.action("openImageAction")->trigger(); });
    reportPaints(state, w);
    state.counters["errors"] = w.prompts.errors;
    w.layout = -1; // the markers are gone
}
BENCHMARK(BM_Window_OpenPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Importing a file of 65535 markers: every one updates a counter field, then one repaint.
void BM_Window_ImportMarkers(benchmark::State &state)
{
    Window &w = window(Spread);
    const QString path = scratchPath("window-markers.txt");
    exportMarkerText(w.ws, path);
    w.prompts.name = path;
    int paints = 0;
    double pixels = 0;
    runManual(
        state,
        [&] {
            w.action("clearMarkersAction")->trigger();
            w.settle();
            w.resetCounts();
        },
        [&] {
            w.action("importMarkersAction")->trigger();
            w.settle();
            paints += w.counter.paints;
            pixels += w.counter.pixels;
        });
    w.counter.paints = paints;
    w.counter.pixels = pixels;
    reportPaints(state, w);
    state.counters["markers"] = w.ws.store().markerCount();
}
BENCHMARK(BM_Window_ImportMarkers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- pointer ----

// The pointer moving over the view without a button: hit test, read-out in the status bar.
void BM_Window_HoverMove(benchmark::State &state)
{
    Window &w = layoutWindow(state);
    QWidget *view = w.view();
    const QRect area = w.visible();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> xs(area.left(), area.right()), ys(area.top(), area.bottom());
    timeSettled(state, w, [&] { send(view, QEvent::MouseMove, QPoint(xs(rng), ys(rng)), Qt::NoButton, Qt::NoButton); });
    reportLayoutPaints(state, w);
}
BENCHMARK(BM_Window_HoverMove)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One step of dragging a marker in the middle of the view by a pixel, repaint included.
void BM_Window_DragStep(benchmark::State &state)
{
    Window &w = layoutWindow(state);
    QWidget *view = w.view();
    QPoint at = w.visible().center();
    std::optional<int> tag = w.ws.store().markerAt(at);
    for (int dx = 1; !tag && dx < 400; ++dx) // the spread layout may have none just there
        tag = w.ws.store().markerAt(at += QPoint(1, 0));
    if (!tag) {
        state.SkipWithError("no marker near the view's centre");
        return;
    }
    at = w.ws.store().centre(*tag);
    send(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    w.settle();
    w.resetCounts();
    int step = 0;
    timeSettled(state, w, [&] {
        const QPoint to = at + QPoint((++step & 1) ? 1 : 0, 0);
        send(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    });
    reportLayoutPaints(state, w);
    send(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    w.settle();
}
BENCHMARK(BM_Window_DragStep)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- repaints ----

// The whole visible view painted again (uncovered window, a command that changes every marker).
void BM_Window_FullViewRepaint(benchmark::State &state)
{
    Window &w = layoutWindow(state);
    timeSettled(state, w, [&] { w.view()->update(); });
    reportLayoutPaints(state, w);
}
BENCHMARK(BM_Window_FullViewRepaint)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMillisecond);

// One notch of the wheel (10 pixels of scrolling), alternately down and up.
void BM_Window_WheelNotch(benchmark::State &state)
{
    Window &w = layoutWindow(state);
    int notch = 0;
    timeSettled(state, w, [&] { w.scrollArea()->turnWheel((++notch & 1) ? -120 : 120); });
    reportLayoutPaints(state, w);
}
BENCHMARK(BM_Window_WheelNotch)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resizing every marker (the size box): the store shifts all 65535, the view repaints.
void BM_Window_ResizeMarkers(benchmark::State &state)
{
    Window &w = layoutWindow(state);
    bool big = false;
    timeSettled(state, w, [&] {
        big = !big;
        w.ws.resizeMarkers(big ? 24 : MarkerStore::InitialMarkerSize);
    });
    w.ws.resizeMarkers(MarkerStore::InitialMarkerSize);
    w.settle();
    reportLayoutPaints(state, w);
}
BENCHMARK(BM_Window_ResizeMarkers)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMillisecond);


// ---- files end to end, beside what the codec's own tools take ----
//
// A 24-megapixel camera picture (6000 x 4000) and the 100-megapixel scan. Each step runs through
// the window's command, until its repaints are done, in a window of its own with no markers and
// the grid hidden; the counters give it as a multiple of the codec tool doing the same work
// (codec_references.h), measured in the same run.

const QImage &cameraPicture()
{
    static const QImage img = texturedPicture(6000, 4000);
    return img;
}

const QImage &pictureOfSize(int megapixels) { return megapixels == 24 ? cameraPicture() : bigPicture(); }

const QString &jpegFileOfSize(int megapixels)
{
    if (megapixels != 24)
        return bigJpegFile();
    static const QString path = scratchFile("window-24mp.jpg", encodeJpeg(cameraPicture()));
    return path;
}

const QString &bigBmpFile()
{
    static const QString path = scratchFile("window-big.bmp", encodeBmp24(bigPicture()));
    return path;
}

// A second window for the file steps, holding the picture of the size asked for.
std::unique_ptr<Window> fileWindow;

Window &windowWithPicture(int megapixels)
{
    if (!fileWindow)
        fileWindow = std::make_unique<Window>();
    Window &w = *fileWindow;
    if (w.ws.pictureSize() != pictureOfSize(megapixels).size()) {
        w.prompts.name = jpegFileOfSize(megapixels);
        w.action("openImageAction")->trigger();
        w.settle();
    }
    w.resetCounts();
    return w;
}

void setSizeLabel(benchmark::State &state, int megapixels)
{
    const QSize size = pictureOfSize(megapixels).size();
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
}

// Best of three (CPU and wall clock each), as our steps are reported by their best run
// (runBestLap); setup runs untimed before each run.
template <typename Setup, typename Fn>
Lap referenceLap(Setup &&setup, Fn &&fn)
{
    Lap best{1e300, 1e300};
    for (int i = 0; i < 3; ++i) {
        setup();
        const Lap lap = timed(fn);
        best.cpu = std::min(best.cpu, lap.cpu);
        best.wall = std::min(best.wall, lap.wall);
    }
    return best;
}

template <typename Fn>
Lap referenceLap(Fn &&fn)
{
    return referenceLap([] {}, fn);
}

// x_<name> compares the CPU times, x_<name>_wall the wall clock: what the user waits for,
// including the wait for the disk.
void setRatios(benchmark::State &state, const std::string &name, const Lap &ours, const Lap &reference)
{
    setRatio(state, ("x_" + name).c_str(), ours.cpu, reference.cpu);
    setRatio(state, ("x_" + name + "_wall").c_str(), ours.wall, reference.wall);
}

void BM_Window_OpenJpeg(benchmark::State &state)
{
    const int mp = int(state.range(0));
    const QString path = jpegFileOfSize(mp);
    Window &w = windowWithPicture(mp == 24 ? 100 : 24); // always a picture of the other size before
    const Lap s = runBestLap(
        state,
        [&] {
            w.prompts.name = jpegFileOfSize(mp == 24 ? 100 : 24);
            w.action("openImageAction")->trigger();
            w.settle();
            w.prompts.name = path;
        },
        [&] {
            w.action("openImageAction")->trigger();
            w.settle();
        });
    setRatios(state, "djpeg_float", s, referenceLap([&] { djpegFloat(path); }));
    state.counters["errors"] = w.prompts.errors;
    setSizeLabel(state, mp);
}
BENCHMARK(BM_Window_OpenJpeg)->Arg(24)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Window_OpenBmp(benchmark::State &state)
{
    Window &w = windowWithPicture(24);
    const QString path = bigBmpFile();
    const Lap s = runBestLap(
        state,
        [&] {
            w.prompts.name = jpegFileOfSize(24);
            w.action("openImageAction")->trigger();
            w.settle();
            w.prompts.name = path;
        },
        [&] {
            w.action("openImageAction")->trigger();
            w.settle();
        });
    QByteArray copy;
    setRatios(state, "read_file", s, referenceLap([&] {
                  QFile file(path);
                  file.open(QIODevice::ReadOnly);
                  copy = file.readAll();
                  copy = QByteArray();
              }));
    state.counters["errors"] = w.prompts.errors;
    setSizeLabel(state, 100);
}
BENCHMARK(BM_Window_OpenBmp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Window_SaveJpeg(benchmark::State &state)
{
    const int mp = int(state.range(0));
    Window &w = windowWithPicture(mp);
    w.prompts.name = scratchPath("window-saved.jpg");
    const Lap s = runBestLap(state, [&] {
        w.action("saveImageAction")->trigger();
        w.settle();
    });
    const QString reference = scratchPath("window-reference.jpg");
    setRatios(state, "cjpeg_float", s,
              referenceLap([&] { QFile::remove(reference); }, [&] { cjpegFloat(pictureOfSize(mp), reference); }));
    state.counters["errors"] = w.prompts.errors;
    setSizeLabel(state, mp);
}
BENCHMARK(BM_Window_SaveJpeg)->Arg(24)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Bytes of a 24-bit BMP of the picture: what a save of it or of its mask writes.
QByteArray bitmapSizedBytes(int megapixels)
{
    const QSize size = pictureOfSize(megapixels).size();
    const qsizetype rowBytes = (qsizetype(size.width()) * 3 + 3) / 4 * 4;
    return QByteArray(54 + rowBytes * size.height(), 'b');
}

// Saving the picture (File > Save image) or the mask (File > Save mask) as a bitmap.
void saveBitmap(benchmark::State &state, const char *command, const char *name)
{
    const int mp = int(state.range(0));
    Window &w = windowWithPicture(mp);
    w.prompts.name = scratchPath(name);
    const Lap s = runBestLap(state, [&] {
        w.action(command)->trigger();
        w.settle();
    });
    const QByteArray bytes = bitmapSizedBytes(mp);
    const QString reference = scratchPath("window-reference.bmp");
    setRatios(state, "write_bytes", s,
              referenceLap([&] { QFile::remove(reference); }, [&] { writeBytes(bytes, reference); }));
    setRatios(state, "write_bytes_synced", s,
              referenceLap([&] { QFile::remove(reference); }, [&] { writeBytes(bytes, reference, Sync::ToDisk); }));
    state.counters["errors"] = w.prompts.errors;
    setSizeLabel(state, mp);
}

void BM_Window_SaveBmp(benchmark::State &state) { saveBitmap(state, "saveImageAction", "window-saved.bmp"); }
BENCHMARK(BM_Window_SaveBmp)->Arg(24)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Window_SaveMask(benchmark::State &state) { saveBitmap(state, "saveMaskAction", "window-mask.bmp"); }
BENCHMARK(BM_Window_SaveMask)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Peak resident memory of a fresh window process (this program started again with --open-peak)
// that opens the 24 MP picture and then the 100 MP one through the window's command: the whole
// process, as the system sees it, in MiB and in bytes a pixel of the 100 MP picture.
void BM_Window_PeakMemory_OpenOver(benchmark::State &state)
{
    const QString first = jpegFileOfSize(24);
    const QString second = state.range(0) == 0 ? jpegFileOfSize(100) : bigBmpFile();
    double peak = 0, kept = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open-peak"), first, second});
        child.waitForFinished(120000);
        const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
        if (child.exitCode() != 0 || fields.size() != 2) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        peak = fields[0].toDouble() * 1024;
        kept = fields[1].toDouble() * 1024;
    }
    const double pixels = double(BigWidth) * BigHeight;
    state.counters["peak_MiB"] = peak / MiB;
    state.counters["bytes_a_pixel"] = peak / pixels;
    state.counters["goal_MiB"] = (4 * pixels) / MiB + 100;
    state.counters["kept_MiB"] = kept / MiB;
    state.SetLabel(state.range(0) == 0 ? "24 MP jpeg, then 100 MP jpeg" : "24 MP jpeg, then 100 MP bmp");
}
BENCHMARK(BM_Window_PeakMemory_OpenOver)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// The measuring side of BM_Window_PeakMemory_OpenOver: opens each file in turn through the window
// and prints the peak and the present resident memory in KiB.
int measureOpenPeak(const QStringList &paths)
{
    Window w;
    for (const QString &path : paths) {
        w.prompts.name = path;
        w.action("openImageAction")->trigger();
        w.settle();
    }
    if (w.prompts.errors != 0 || w.ws.pictureFileName() != paths.last())
        return 1;
    std::cout << statusKiB("VmHWM") << ' ' << statusKiB("VmRSS") << std::endl;
    return 0;
}

// The first open of a fresh window process (this program started again with --first-open): what
// a user meets who starts the program and opens a picture, memory not yet touched by this
// process. Wall clock, the median of three processes, against djpeg (best of three, here).
void BM_Window_FirstOpen(benchmark::State &state)
{
    const int mp = int(state.range(0));
    const QString path = jpegFileOfSize(mp);
    std::vector<double> walls;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-open"), path});
            child.waitForFinished(120000);
            bool ok = false;
            const double wall = child.readAllStandardOutput().trimmed().toDouble(&ok);
            if (child.exitCode() != 0 || !ok) {
                state.SkipWithError("the measuring process failed");
                return;
            }
            walls.push_back(wall);
        }
        std::sort(walls.begin(), walls.end());
        state.SetIterationTime(walls[1]);
    }
    const Lap reference = referenceLap([&] { djpegFloat(path); });
    state.counters["x_djpeg_float_wall"] = benchmark::Counter(walls[1] / reference.wall);
    state.counters["slowest_ms"] = benchmark::Counter(walls.back() * 1000);
    setSizeLabel(state, mp);
}
BENCHMARK(BM_Window_FirstOpen)->Arg(24)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The measuring side of BM_Window_FirstOpen: opens the file once through the window and prints
// the seconds it took.
int measureFirstOpen(const QString &path)
{
    Window w;
    w.prompts.name = path;
    const Lap lap = timed([&] {
        w.action("openImageAction")->trigger();
        w.settle();
    });
    if (w.prompts.errors != 0 || w.ws.pictureFileName() != path)
        return 1;
    std::cout << lap.wall << std::endl;
    return 0;
}

// One zoom step (View > Zoom in, then Zoom out on the next run) from the zoom given, about the
// view's middle, with the repaint of the whole view it causes.
void BM_Window_ZoomStep(benchmark::State &state)
{
    Window &w = window(Spread);
    const int from = int(state.range(0));
    w.action("actualSizeAction")->trigger();
    for (int i = 0; i < std::abs(from); ++i)
        w.action(from > 0 ? "zoomInAction" : "zoomOutAction")->trigger();
    w.settle();
    w.resetCounts();
    bool in = false;
    timeSettled(state, w, [&] {
        in = !in;
        w.action(in ? "zoomInAction" : "zoomOutAction")->trigger();
    });
    reportPaints(state, w);
    w.action("actualSizeAction")->trigger();
    w.showView();
    state.SetLabel(from < 0 ? "from 1/" + std::to_string(1 << (-from / 4)) : "from x" + std::to_string(1 << (from / 4)));
}
BENCHMARK(BM_Window_ZoomStep)->Arg(-20)->Arg(-8)->Arg(0)->Arg(8)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

// Edit > Undo of Clear dynamic markers with 65535 markers, with the counters and the repaint
// (the clear is redone outside the timing).
void BM_Window_UndoClear(benchmark::State &state)
{
    Window &w = window(Spread);
    w.action("clearMarkersAction")->trigger();
    w.settle();
    w.resetCounts();
    runManual(
        state, [&] { w.action("redoAction")->trigger(); w.settle(); },
        [&] {
            w.action("undoAction")->trigger();
            w.settle();
        });
    state.counters["markers"] = w.ws.store().markerCount();
}
BENCHMARK(BM_Window_UndoClear)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--open-peak")
        return measureOpenPeak(QCoreApplication::arguments().mid(2));
    if (argc == 3 && std::string(argv[1]) == "--first-open")
        return measureFirstOpen(QCoreApplication::arguments().at(2));
    const int result = spotra::bench::runBenchmarks(argc, argv);
    theWindow.reset();
    fileWindow.reset();
    return result;
}
