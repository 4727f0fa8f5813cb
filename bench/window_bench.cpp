// The window as the user meets it with a 100-megapixel picture and 65535 markers: events go to
// the real widgets (offscreen platform) and each measurement lasts until the resulting repaints
// are done. The window is enlarged so its picture view shows about 1600 x 1000 pixels.
//
// Counters: paints = paint events of the picture view per iteration (proof that the repaint ran),
// painted_kpx = thousands of view pixels those paints covered per iteration.

#include "bench_support.h"
#include "codecs/jpeg_codec.h"
#include "commands/marker_text.h"
#include "model/workspace.h"
#include "window/main_window.h"
#include "window/picture_scroll_area.h"
#include "window/prompts.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>

#include <memory>
#include <random>

using namespace bench;

namespace {

// Answers every file dialog with the name set last.
class PresetPrompts : public Prompts {
public:
    QString name;
    int errors = 0;
    bool runFileDialog(QWidget *, FileDialogState &dialog) override
    {
        dialog.fileName = name;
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
    MainWindow mainWindow{ws, QStringLiteral("Spotra"), prompts};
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
    if (w->layout != layout || w->ws.store.markerCount() != MarkerStore::MaxMarkers) {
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
    exportMarkers(w.ws, path);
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
    state.counters["markers"] = w.ws.store.markerCount();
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
    int tag = w.ws.store.markerAt(at);
    for (int dx = 1; !tag && dx < 400; ++dx) // the spread layout may have none just there
        tag = w.ws.store.markerAt(at += QPoint(1, 0));
    if (!tag) {
        state.SkipWithError("no marker near the view's centre");
        return;
    }
    at = w.ws.store.centre(tag);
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
        w.ws.store.resizeMarkers(big ? 24 : MarkerStore::InitialMarkerSize);
    });
    w.ws.store.resizeMarkers(MarkerStore::InitialMarkerSize);
    w.settle();
    reportLayoutPaints(state, w);
}
BENCHMARK(BM_Window_ResizeMarkers)->Arg(Spread)->Arg(InView)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
