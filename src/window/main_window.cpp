#include "window/main_window.h"

#include "controllers/recovery_file.h"
#include "controllers/settings_file.h"
#include "controllers/study_controller.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "window/about_dialog.h"
#include "window/background_reading.h"
#include "window/busy_cursor.h"
#include "window/comparison_legend.h"
#include "window/comparison_panel.h"
#include "window/dock_placement.h"
#include "window/error_box.h"
#include "window/file_drop.h"
#include "window/input_filters.h"
#include "window/levels_dialog.h"
#include "fonts.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/propose_dialog.h"
#include "window/status_bar.h"
#include "window/study_panel.h"
#include "window/tool_strip.h"

#include <QAction>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSettings>
#include <QStatusTipEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace spotra {

namespace {

// The client area as the window was first laid out, in pixels.
constexpr int ClientWidth = 634;
constexpr int ClientHeight = 453;
// Where the window first appears on the screen.
constexpr QPoint StartPosition(191, 105);

const QString GeometryKey = QStringLiteral("window/geometry");

} // namespace

MainWindow::MainWindow(Workspace &ws, const QString &title, Prompts &prompts, QWidget *parent,
                       const QString &recoveryFolder)
    : QMainWindow(parent), m_ws(ws), m_title(title), m_prompts(prompts)
{
    setObjectName(QStringLiteral("mainWindow"));
    setFont(uiFont(13));
    m_ws.reset(Workspace::InitialGridSpacing);
    m_keeper = new RecoveryKeeper(m_ws, recoveryFolder.isEmpty() ? RecoveryKeeper::defaultFolder() : recoveryFolder, this);
    m_keeper->setObjectName(QStringLiteral("recoveryKeeper"));
    m_studies = new StudyController(m_ws, this);
    m_studies->setObjectName(QStringLiteral("studyController"));
    m_studies->setPictureReader([this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    m_studies->setFolderLister([](const QString &folder) {
        BusyCursor busy;
        return Study::open(folder);
    });
    createWidgets();
    createActions();
    createExchangeActions();
    createClassKeys();
    createMenus();
    createDialogs();
    connectStudy();
    connectClassNames();
    showPictureName();
    auto openDropped = [this](const DroppedFile &file) {
        runGuarded([this, &file] {
            if (file.kind == DroppedFile::Kind::Picture)
                openImageFile(file.path);
            else if (file.kind == DroppedFile::Kind::Folder)
                openStudyFolder(file.path);
            else if (!isReading()) // markers are an edit, and wait for no picture
                importMarkersFile(file.path);
        });
    };
    // The progress dialog of a reading takes what starts another open: a dropped picture or
    // folder, and the keys of the open commands (the window under it takes no input meanwhile).
    m_reading = new BackgroundReading(this, [this, openDropped](QProgressDialog &dialog) {
        dialog.addActions({m_openImageAct, m_openFolderAct, m_nextPictureAct, m_previousPictureAct});
        new FileDropTarget(&dialog, openDropped);
    });
    connect(m_reading, &BackgroundReading::finished, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::showCountNotices); });

    connect(&m_ws, &Workspace::pictureChanged, this, &MainWindow::showPictureName);
    // The colour panels are as wide as the largest value of the picture's samples needs.
    auto fitReadOut = [this] {
        const int largest = m_ws.layers().sampleMaximum();
        m_statusBar->fitColourPanel(StatusPanel::Red, tr("R: %1").arg(largest));
        m_statusBar->fitColourPanel(StatusPanel::Green, tr("G: %1").arg(largest));
        m_statusBar->fitColourPanel(StatusPanel::Blue, tr("B: %1").arg(largest));
    };
    connect(&m_ws, &Workspace::pictureChanged, this, fitReadOut);
    fitReadOut();
    connect(&m_ws, &Workspace::countChanged, m_toolStrip, &ToolStrip::setCount);
    connect(&m_ws, &Workspace::currentClassChanged, m_toolStrip, &ToolStrip::setCurrentClass);

    move(StartPosition);
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
    m_scrollArea->setFocus();
    // The wheel acts on the control with the keyboard focus wherever the pointer is, so the
    // window sees wheel events before whichever of its widgets lies under the pointer.
    m_wheelToFocus = new WheelToFocus(this, m_scrollArea);
    m_numberBoxLeaving = new NumberBoxLeaving(this, m_scrollArea);
    // Made last, so that it sees the input first: what it holds back reaches no other filter.
    m_inputHold = new InputHold([this] { return isReading(); }, [this](QObject *watched) { return heldWhileReading(watched); },
                                this);

    m_aboutDialog = new AboutDialog(this);
    m_aboutDialog->hide();

    new FileDropTarget(this, openDropped);
}

MainWindow::~MainWindow()
{
    // The filters go first: the widgets they look at go with the window. A window closed by the
    // user has kept its study's count already; one destroyed without being closed keeps it now,
    // where a failure can only be logged.
    delete m_inputHold;
    delete m_numberBoxLeaving;
    delete m_wheelToFocus;
    delete m_studies;
}

void MainWindow::createWidgets()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("centralWidget"));
    client->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scrollArea = new PictureScrollArea(client);
    m_scrollArea->setObjectName(QStringLiteral("pictureScrollArea"));
    layout->addWidget(m_scrollArea, 1);
    m_view = new PictureView(m_ws);
    m_scrollArea->setWidget(m_view);

    m_statusBar = new StatusBar(client);
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(m_statusBar);

    // Made after the others, as the window always made its tool strip's controls last, which
    // keeps their place in the focus chain.
    m_toolStrip = new ToolStrip(m_ws.currentClass(), client);
    layout->insertWidget(0, m_toolStrip);
    setCentralWidget(client);
    m_toolStrip->setTabOrderAfter(m_scrollArea);

    // The study's panel, hidden until a study opens.
    m_studyPanel = new StudyPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, m_studyPanel);
    m_studyPanel->hide();
    connect(m_studyPanel, &StudyPanel::pictureChosen, this,
            [this](int index) { runGuarded([this, index] { openStudyPicture(index); }); });
    // The comparison with another count, in a dock at the right, hidden until it is asked for.
    m_comparisonPanel = new ComparisonPanel(m_ws, this);
    addDockWidget(Qt::RightDockWidgetArea, m_comparisonPanel);
    m_comparisonPanel->hide();
    // The key to the comparison's marks, over the picture while they are drawn.
    m_comparisonLegend = new ComparisonLegend(m_scrollArea->viewport());
    connect(m_comparisonPanel, &ComparisonPanel::comparisonChanged, this, [this](const QRect &area) {
        if (area.isNull()) {
            m_view->setComparison(m_comparisonPanel->comparison());
            m_comparisonLegend->setVisible(m_comparisonPanel->comparison() != nullptr);
        } else {
            m_view->comparisonChanged(area);
        }
    });
    // The docks open wide enough for their columns and keep the size and place given them.
    m_dockPlacement = new DockPlacement(*this, {m_studyPanel, m_comparisonPanel});
    connect(m_scrollArea, &PictureScrollArea::zoomTurned, this, [this](int steps) {
        Zoom zoom = m_view->zoom();
        for (int i = 0; i < std::abs(steps); ++i)
            zoom = steps > 0 ? zoom.zoomedIn() : zoom.zoomedOut();
        setZoom(zoom);
    });
    connect(m_comparisonPanel, &ComparisonPanel::exportRequested, this, [this] { runGuarded([this] { exportComparison(); }); });

    connect(m_view, &PictureView::pointerMoved, this, &MainWindow::showPixel);
    // A scroll moves the picture under a pointer that stands still.
    for (QScrollBar *bar : {m_scrollArea->horizontalScrollBar(), m_scrollArea->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, m_view, &PictureView::showPixelUnderPointer);
    connect(m_view, &PictureView::focusWanted, this, &MainWindow::focusPicture);
    connect(m_view, &PictureView::failed, this, &MainWindow::showError);

    auto guarded = [this](auto command) {
        return [this, command](auto... value) { runGuarded([&] { (this->*command)(value...); }); };
    };
    connect(m_toolStrip, &ToolStrip::classClicked, this, guarded(&MainWindow::chooseClass));
    // The check box and Invert end by handing the focus to the picture's scroll view, so that the
    // wheel scrolls the picture again. A number box takes effect at each change but keeps the focus
    // while the user types in it; the focus goes to the picture when the user is done with it.
    auto thenFocusPicture = [this](auto change) {
        return [this, change](auto... value) {
            runGuarded([&] { change(value...); });
            m_scrollArea->setFocus();
        };
    };
    connect(m_toolStrip, &ToolStrip::gridShownChanged, this, thenFocusPicture([this](bool shown) { m_ws.setGridShown(shown); }));
    connect(m_toolStrip, &ToolStrip::gridSpacingChanged, this,
            [this](int spacing) { runGuarded([&] { m_ws.setGridSpacing(spacing); }); });
    connect(m_toolStrip, &ToolStrip::markerSizeChanged, this,
            [this](int size) { runGuarded([&] { m_ws.resizeMarkers(size); }); });
    connect(m_toolStrip, &ToolStrip::boxEditingEnded, this, [this] { m_scrollArea->setFocus(); });
    connect(m_toolStrip, &ToolStrip::invertClicked, this, thenFocusPicture([this] { m_ws.invertPicture(); }));
}







void MainWindow::runGuarded(const std::function<void()> &command)
{
    if (const std::optional<QString> message = failureOf(command))
        showError(*message);
}

void MainWindow::showError(const QString &message)
{
    m_prompts.errorBox(this, m_title, message);
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        m_statusBar->setText(StatusPanel::Hint, static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}


bool MainWindow::isReading() const
{
    return m_reading && m_reading->isRunning();
}

bool MainWindow::heldWhileReading(QObject *watched) const
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (widget == menuBar() || menuBar()->isAncestorOf(widget) || widget == m_studyPanel || m_studyPanel->isAncestorOf(widget))
        return false;
    const QWidget *top = widget->window();
    return top == this || top == m_levelsDialog || top == m_proposeDialog || top == m_comparisonPanel;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_reading->stop();
    m_ws.finishDrag();
    m_keeper->flush();
    // The window always closes; a count that cannot be kept is said, with where it is instead.
    if (const std::optional<QString> message = m_studies->keepCountAtExit(*m_keeper))
        showError(errorBoxText(*message));
    auto kept = openProgramSettings();
    kept->setValue(GeometryKey, saveGeometry());
    m_dockPlacement->save(*kept);
    QMainWindow::closeEvent(event);
}

void MainWindow::restoreWindowPlacement()
{
    const auto kept = openProgramSettings();
    const QByteArray geometry = kept->value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    m_dockPlacement->restore(*kept);
}

void MainWindow::focusPicture()
{
    if (focusWidget() != m_scrollArea)
        m_scrollArea->setFocus();
}

void MainWindow::showPixel(QPoint p)
{
    // The picture's own samples, whatever the levels and Invert show.
    const std::array<int, 3> own = m_ws.layers().ownSamples(p.x(), p.y());
    m_statusBar->setText(StatusPanel::Red, tr("R: %1").arg(own[0]));
    m_statusBar->setText(StatusPanel::Green, tr("G: %1").arg(own[1]));
    m_statusBar->setText(StatusPanel::Blue, tr("B: %1").arg(own[2]));
    m_statusBar->setText(StatusPanel::Position, QStringLiteral("%1,%2").arg(p.x()).arg(p.y()));
}

// The tool strip.

void MainWindow::chooseClass(MarkerClass c)
{
    m_ws.setCurrentClass(c);
}

// The menu commands.





void MainWindow::showPictureName()
{
    if (m_ws.pictureFileName().isEmpty())
        setWindowTitle(tr("[Empty] - ") + m_title);
    else
        setWindowTitle(shownName(m_ws.pictureFileName()) + QStringLiteral(" - ") + m_title);
}










void MainWindow::clearStaticMarkers()
{
    m_ws.clearStaticLayer();
}

void MainWindow::clearDynamicMarkers()
{
    m_ws.clearMarkers();
}

void MainWindow::openLevelsDialog()
{
    if (!m_levelsDialog)
        m_levelsDialog = new LevelsDialog(m_ws, this);
    if (!m_levelsDialog->isVisible())
        m_levelsDialog->reload();
    m_levelsDialog->show();
    m_levelsDialog->raise();
    m_levelsDialog->activateWindow();
}

void MainWindow::about()
{
    m_aboutDialog->exec();
}


// Studies.












// Recent pictures and folders.





// Zoom.

void MainWindow::zoomIn()
{
    setZoom(m_view->zoom().zoomedIn());
}

void MainWindow::zoomOut()
{
    setZoom(m_view->zoom().zoomedOut());
}

void MainWindow::showActualSize()
{
    setZoom(Zoom());
}

void MainWindow::fitToWindow()
{
    setZoom(m_scrollArea->fittingZoom(m_ws.pictureSize()));
}

void MainWindow::proposeMarkers()
{
    if (!m_proposeDialog) {
        m_proposeDialog = new ProposeDialog(
            m_ws,
            [this] {
                return m_view->zoom().toPicture(m_view->toDevice(m_view->visibleRegion().boundingRect())).intersected(
                    QRect(QPoint(0, 0), m_ws.pictureSize()));
            },
            this);
        connect(m_proposeDialog, &ProposeDialog::proposalsChanged, m_view, &PictureView::setProposalRings);
        connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, m_proposeDialog, &ProposeDialog::viewMoved);
        connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, m_proposeDialog, &ProposeDialog::viewMoved);
    }
    m_proposeDialog->show();
    m_proposeDialog->raise();
    m_proposeDialog->activateWindow();
}

void MainWindow::setZoom(const Zoom &zoom)
{
    m_scrollArea->setZoomAnchored(zoom);
    m_statusBar->setText(StatusPanel::Hint, tr("Zoom %1").arg(zoom.percentText()));
    if (m_proposeDialog)
        m_proposeDialog->viewMoved();
}


} // namespace spotra

