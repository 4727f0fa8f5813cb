#include "window/main_window.h"

#include "workspace_files/annotated_save.h"
#include "workspace_files/comparison_table.h"
#include "workspace_files/file_name.h"
#include "workspace_files/marker_text.h"
#include "workspace_files/mask_bitmap.h"
#include "workspace_files/picture_file.h"
#include "workspace_files/recovery_file.h"
#include "workspace_files/study.h"
#include "codecs/codec_messages.h"
#include "core/app_error.h"
#include "core/native_name.h"
#include "files/bitmap_file.h"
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
#include "window/file_filters.h"
#include "window/history_actions.h"
#include "window/kept_count_chooser.h"
#include "window/keyboard_shortcuts_dialog.h"
#include "window/levels_dialog.h"
#include "fonts.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/propose_dialog.h"
#include "window/settings_file.h"
#include "window/spin_edit.h"
#include "window/status_bar.h"
#include "window/study_panel.h"
#include "window/tool_strip.h"
#include "window/wheel_route.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QDir>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSettings>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace spotra {

namespace {

// The client area as the window was first laid out, in pixels.
constexpr int ClientWidth = 634;
constexpr int ClientHeight = 453;
// Where the window first appears on the screen.
constexpr QPoint StartPosition(191, 105);

// A hint is "short|long": the short half is the action's tool tip, the long half its status tip,
// which the hint panel shows. A hint without "|" is both.
void setHint(QAction *action, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

const QString RecentKey = QStringLiteral("recent");
const QString GeometryKey = QStringLiteral("window/geometry");

// The program's settings (the recent pictures and folders, the window's place), in the user's
// configuration folder where that file is safe to read.
std::unique_ptr<QSettings> settings()
{
    return openProgramSettings();
}


// Lends a picture dialog to a mask command with a title and filter of its own, and gives them
// back on every path out of that command. The name and filter entry chosen stay shared.
class BorrowedDialog {
public:
    BorrowedDialog(FileDialogState &dialog, const QString &title, const QString &filter)
        : m_dialog(dialog), m_title(dialog.title), m_filter(dialog.filter)
    {
        dialog.title = title;
        dialog.filter = filter;
    }
    ~BorrowedDialog()
    {
        m_dialog.title = m_title;
        m_dialog.filter = m_filter;
    }
    BorrowedDialog(const BorrowedDialog &) = delete;
    BorrowedDialog &operator=(const BorrowedDialog &) = delete;

private:
    FileDialogState &m_dialog;
    QString m_title, m_filter;
};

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
    createWidgets();
    createActions();
    createMenus();
    createDialogs();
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
    qApp->installEventFilter(this);

    m_aboutDialog = new AboutDialog(this);
    m_aboutDialog->hide();

    new FileDropTarget(this, openDropped);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // A window closed by the user has kept its study's count already; one destroyed without
    // being closed keeps it now, where a failure can only be logged.
    if (m_study) {
        if (const std::optional<QString> failure = failureOf([this] { m_study->keepCount(); }))
            qWarning("%s", qPrintable(*failure));
    }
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

QAction *MainWindow::createAction(const char *name, const QString &text, const QString &hint,
                                  const QKeySequence &shortcut, const std::function<void()> &command)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return setUpCommand(action, hint, command);
}

QAction *MainWindow::setUpCommand(QAction *action, const QString &hint, const std::function<void()> &command)
{
    setHint(action, hint);
    action->setShortcutContext(Qt::WindowShortcut);
    // While a picture is read, the commands that would change or save what the window shows wait
    // for no one: they do nothing. Opens (which cancel the reading), the view and help go on.
    static const QStringList takenWhileReading = {
        QStringLiteral("openImageAction"),   QStringLiteral("openFolderAction"),  QStringLiteral("nextPictureAction"),
        QStringLiteral("previousPictureAction"), QStringLiteral("recoverCountAction"), QStringLiteral("exitAction"),
        QStringLiteral("aboutAction"),       QStringLiteral("keyboardShortcutsAction"), QStringLiteral("zoomInAction"),
        QStringLiteral("zoomOutAction"),     QStringLiteral("actualSizeAction"),  QStringLiteral("fitToWindowAction"),
        QStringLiteral("comparisonPanelAction")};
    const bool taken = takenWhileReading.contains(action->objectName());
    connect(action, &QAction::triggered, this, [this, command, taken] {
        if (!taken && isReading())
            return;
        runGuarded(command);
    });
    return action;
}

void MainWindow::createActions()
{
    m_openImageAct = createAction("openImageAction", tr("&Open image"),
                                  tr("Open image|Open image file"), QKeySequence(Qt::CTRL | Qt::Key_O),
                                  [this] { openImage(); });
    m_openMaskAct = createAction("openMaskAction", tr("Open &mask bitmap"),
                                 tr("Open mask|Open mask bitmap"), {}, [this] { openMask(); });
    m_importMarkersAct = createAction("importMarkersAction", tr("&Import markers from text"),
                                      tr("Import markers|Import markers from a text file"),
                                      QKeySequence(Qt::CTRL | Qt::Key_I), [this] { importMarkers(); });
    m_saveImageAct = createAction("saveImageAction", tr("&Save image"),
                                  tr("Save image|Save image to a file"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                  [this] { saveImage(); });
    m_saveMaskAct = createAction("saveMaskAction", tr("Save markers as a &bitmap"),
                                 tr("Save mask|Save an image with new markers on an empty (white) background"),
                                 {}, [this] { saveMask(); });
    m_exportMarkersAct = createAction("exportMarkersAction", tr("&Export markers to text"),
                                      tr("Export markers|Export markers to a text file"),
                                      QKeySequence(Qt::CTRL | Qt::Key_E), [this] { exportMarkers(); });
    m_compareAct = createAction("compareAction", tr("&Compare with marker text..."),
                                tr("Compare|Compare the markers with a count in a marker text file: matched, "
                                               "missed and extra, class by class"),
                                {}, [this] { compareWithMarkerText(); });
    m_exitAct = createAction("exitAction", tr("E&xit"), tr("Exit|Exit application"), {},
                             [this] { close(); });
    m_clearStaticMarkersAct = createAction("clearStaticMarkersAction", tr("Clear s&tatic markers"),
                                           tr("Clear static markers|Clear all static markers"), {},
                                           [this] { clearStaticMarkers(); });
    m_clearMarkersAct = createAction("clearMarkersAction", tr("Clear &dynamic markers"),
                                     tr("Clear dynamic markers|Clear all dynamic markers"), {},
                                     [this] { clearDynamicMarkers(); });
    m_aboutAct = createAction("aboutAction", tr("&About..."),
                              tr("About|Displays program information, version number, and copyright"), {},
                              [this] { about(); });
    m_keyboardShortcutsAct = createAction("keyboardShortcutsAction", tr("&Keyboard shortcuts"),
                                          tr("Keyboard shortcuts|List every key of the window and what it does"), {},
                                          [this] {
                                              if (!m_keyboardShortcutsDialog)
                                                  m_keyboardShortcutsDialog = new KeyboardShortcutsDialog(this);
                                              if (m_keyboardShortcutsDialog->isVisible())
                                                  m_keyboardShortcutsDialog->refresh();
                                              m_keyboardShortcutsDialog->show();
                                              m_keyboardShortcutsDialog->raise();
                                              m_keyboardShortcutsDialog->activateWindow();
                                          });

    m_undoAct = setUpCommand(createUndoAction(m_ws.history(), this), tr("Undo|Undo the last change to the markers"),
                             [this] { m_ws.undo(); });
    m_redoAct = setUpCommand(createRedoAction(m_ws.history(), this),
                             tr("Redo|Redo the last change to the markers that was undone"), [this] { m_ws.redo(); });
    m_recoverAct = createAction("recoverCountAction", tr("Re&cover last count"),
                                tr("Recover last count|Reopen the picture last counted and bring its markers back"),
                                {}, [this] { recoverLastCount(); });
    m_proposeMarkersAct = createAction("proposeMarkersAction", tr("&Propose markers..."),
                                       tr("Propose markers|Find the objects on the picture and propose markers for them"),
                                       {}, [this] { proposeMarkers(); });
    m_zoomInAct = createAction("zoomInAction", tr("Zoom &in"), tr("Zoom in|Show the picture larger"),
                               QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomIn(); });
    m_zoomInAct->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    m_zoomOutAct = createAction("zoomOutAction", tr("Zoom &out"), tr("Zoom out|Show the picture smaller"),
                                QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut(); });
    m_actualSizeAct = createAction("actualSizeAction", tr("&Actual size"),
                                   tr("Actual size|Show the picture at 100 %, one screen pixel a picture pixel"),
                                   QKeySequence(Qt::CTRL | Qt::Key_0), [this] { showActualSize(); });
    m_fitToWindowAct = createAction("fitToWindowAction", tr("&Fit to window"),
                                    tr("Fit to window|Show the whole picture in the window"),
                                    QKeySequence(Qt::CTRL | Qt::Key_9), [this] { fitToWindow(); });

    m_openFolderAct = createAction("openFolderAction", tr("Open &folder..."),
                                   tr("Open folder|Open a folder of pictures as a study, a count kept for each picture"),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { openFolder(); });
    m_nextPictureAct = createAction("nextPictureAction", tr("&Next picture"),
                                    tr("Next picture|Keep this picture's count and open the next picture of the study"),
                                    QKeySequence(Qt::Key_PageDown), [this] { nextPicture(); });
    m_previousPictureAct = createAction(
        "previousPictureAction", tr("Pre&vious picture"),
        tr("Previous picture|Keep this picture's count and open the previous picture of the study"),
        QKeySequence(Qt::Key_PageUp), [this] { previousPicture(); });
    m_exportSummaryAct = createAction("exportSummaryAction", tr("Export study s&ummary..."),
                                      tr("Export study summary|Export the counts of every picture of the study "
                                                     "as a table (CSV)"),
                                      {}, [this] { exportStudySummary(); });
    m_studyPanelAct = m_studyPanel->toggleViewAction();
    m_studyPanelAct->setObjectName(QStringLiteral("studyPanelAction"));
    m_studyPanelAct->setText(tr("&Study panel"));
    setHint(m_studyPanelAct, tr("Study panel|Show or hide the table of the study's pictures and their counts"));
    enableStudyActions();
    m_levelsAct = createAction("levelsAction", tr("&Levels..."),
                               tr("Levels|Set the black point, the white point and the gamma the picture is shown with"),
                               QKeySequence(Qt::CTRL | Qt::Key_L), [this] { openLevelsDialog(); });
    m_comparisonPanelAct = createAction("comparisonPanelAction", tr("Comparison &panel"),
                                        tr("Comparison panel|Show or hide the comparison with another count"),
                                        {}, [this] { m_comparisonPanel->setVisible(m_comparisonPanelAct->isChecked()); });
    m_comparisonPanelAct->setCheckable(true);
    // The panel is hidden once more while the window is being destroyed, when this is no longer
    // a main window: the check mark follows it through the two objects alone.
    connect(m_comparisonPanel, &QDockWidget::visibilityChanged, m_comparisonPanelAct,
            [action = m_comparisonPanelAct, panel = m_comparisonPanel] { action->setChecked(!panel->isHidden()); });
}

void MainWindow::createMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));
    auto addMenu = [this](const char *name, const QString &title, const QString &hint) {
        QMenu *menu = menuBar()->addMenu(title);
        menu->setObjectName(QLatin1String(name));
        setHint(menu->menuAction(), hint);
        return menu;
    };
    QMenu *fileMenu = addMenu("fileMenu", tr("&File"), tr("File related commands"));
    fileMenu->addAction(m_openImageAct);
    fileMenu->addAction(m_openMaskAct);
    fileMenu->addAction(m_importMarkersAct);
    fileMenu->addAction(m_saveImageAct);
    fileMenu->addAction(m_saveMaskAct);
    fileMenu->addAction(m_exportMarkersAct);
    fileMenu->addSeparator();
    fileMenu->addAction(m_openFolderAct);
    fileMenu->addAction(m_nextPictureAct);
    fileMenu->addAction(m_previousPictureAct);
    fileMenu->addAction(m_exportSummaryAct);
    m_recentMenu = fileMenu->addMenu(tr("Open &recent"));
    m_recentMenu->setObjectName(QStringLiteral("recentMenu"));
    m_recentMenu->menuAction()->setObjectName(QStringLiteral("openRecentAction"));
    setHint(m_recentMenu->menuAction(), tr("Open recent|Open one of the pictures and folders opened lately"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    fileMenu->addSeparator();
    fileMenu->addAction(m_compareAct);
    fileMenu->addSeparator();
    fileMenu->addAction(m_exitAct);

    QMenu *editMenu = addMenu("editMenu", tr("&Edit"), tr("Edit"));
    editMenu->addAction(m_clearStaticMarkersAct);
    editMenu->addAction(m_clearMarkersAct);
    editMenu->addSeparator();
    editMenu->addAction(m_undoAct);
    editMenu->addAction(m_redoAct);
    editMenu->addAction(m_recoverAct);
    editMenu->addSeparator();
    editMenu->addAction(m_proposeMarkersAct);

    QMenu *viewMenu = addMenu("viewMenu", tr("&View"), tr("Zoom"));
    viewMenu->addAction(m_zoomInAct);
    viewMenu->addAction(m_zoomOutAct);
    viewMenu->addAction(m_actualSizeAct);
    viewMenu->addAction(m_fitToWindowAct);
    viewMenu->addSeparator();
    viewMenu->addAction(m_studyPanelAct);
    viewMenu->addAction(m_levelsAct);
    viewMenu->addAction(m_comparisonPanelAct);

    QMenu *helpMenu = addMenu("helpMenu", tr("&Help"), tr("Help topics"));
    helpMenu->addAction(m_keyboardShortcutsAct);
    helpMenu->addAction(m_aboutAct);
}

void MainWindow::createDialogs()
{
    using Kind = FileDialogState::Kind;
    m_openImageDialog = {.kind = Kind::Open, .title = tr("Open image"), .filter = pictureOpenFilter(), .filterIndex = 2,
                         .preview = true};
    m_saveImageDialog = {.kind = Kind::Save, .title = tr("Save image"), .filter = pictureSaveFilter(), .filterIndex = 1,
                         .defaultExt = QStringLiteral("bmp"), .overwritePrompt = true, .preview = true};
    m_importMarkersDialog = {.kind = Kind::Open, .title = tr("Import markers from a text file"), .filter = textFilter(),
                             .filterIndex = 1, .defaultExt = QStringLiteral("txt")};
    m_exportMarkersDialog = {.kind = Kind::Save, .title = tr("Export markers to a text file"), .filter = textFilter(),
                             .filterIndex = 1, .defaultExt = QStringLiteral("txt")};
    m_exportSummaryDialog = {.kind = Kind::Save, .title = tr("Export study summary"), .filter = tableFilter(),
                             .filterIndex = 1, .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};
    m_compareDialog = {.kind = Kind::Open, .title = tr("Compare with marker text"), .filter = textFilter(),
                       .filterIndex = 1, .defaultExt = QStringLiteral("txt")};
    m_exportComparisonDialog = {.kind = Kind::Save, .title = tr("Export comparison"), .filter = tableFilter(),
                                .filterIndex = 1, .defaultExt = QStringLiteral("csv"), .overwritePrompt = true};
    // A dialog not used yet starts in the folder of the study, or else of the picture, that is
    // open. (The summary's proposes summary.csv in each study's folder as the study opens.)
    auto workingFolder = [this] {
        if (m_study)
            return m_study->study().folder();
        const QString picture = m_ws.pictureFileName();
        return picture.isEmpty() ? QString() : QFileInfo(picture).absolutePath();
    };
    for (FileDialogState *dialog : {&m_openImageDialog, &m_saveImageDialog, &m_importMarkersDialog,
                                    &m_exportMarkersDialog, &m_compareDialog})
        dialog->firstStart = [workingFolder] { return DialogStart{workingFolder(), {}}; };
    // The comparison's table is named after the picture, in the folder it went to last.
    m_exportComparisonDialog.firstStart = [this, workingFolder] {
        const QString picture = m_ws.pictureFileName();
        const QString name = (picture.isEmpty() ? QString() : QFileInfo(picture).completeBaseName() + QLatin1Char('-'))
                           + QStringLiteral("comparison.csv");
        return DialogStart{m_comparisonFolder.isEmpty() ? workingFolder() : m_comparisonFolder, name};
    };
}

FileDialogState &MainWindow::fileDialog(FileDialog which)
{
    switch (which) {
    case FileDialog::OpenImage:
        return m_openImageDialog;
    case FileDialog::SaveImage:
        return m_saveImageDialog;
    case FileDialog::ImportMarkers:
        return m_importMarkersDialog;
    case FileDialog::ExportStudySummary:
        return m_exportSummaryDialog;
    case FileDialog::CompareMarkers:
        return m_compareDialog;
    case FileDialog::ExportComparison:
        return m_exportComparisonDialog;
    case FileDialog::ExportMarkers:
        break;
    }
    return m_exportMarkersDialog;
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

// What keeping a count had to say is said once the command that kept it is done and no picture
// is being read, not in the middle of either.
void MainWindow::showCountNotices()
{
    if (isReading())
        return; // the reading's end asks again
    for (const QString &message : std::exchange(m_countNotices, {}))
        showError(errorBoxText(message));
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

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (isReading()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            if (heldWhileReading(watched))
                return true;
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == m_scrollArea && focusWidget() == m_scrollArea) {
        bool taken = false;
        runGuarded([&] { taken = pressClassKey(*static_cast<QKeyEvent *>(event)); });
        if (taken)
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress)
        leaveNumberBoxOnClickElsewhere(qobject_cast<QWidget *>(watched));
    if (event->type() == QEvent::Wheel) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            const WheelRoute route = wheelRouteOver(widget);
            if (route == WheelRoute::UnderPointer)
                return QMainWindow::eventFilter(watched, event);
            if (route == WheelRoute::Focus && focusWidget() == m_scrollArea)
                m_scrollArea->turnWheel(*static_cast<QWheelEvent *>(event));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_reading->stop();
    m_ws.finishDrag();
    m_keeper->flush();
    // The window always closes; a count that cannot be kept is said, with where it is instead.
    if (m_study) {
        if (const std::optional<QString> message = m_study->keepCountAtExit(*m_keeper))
            showError(errorBoxText(*message));
    }
    auto kept = settings();
    kept->setValue(GeometryKey, saveGeometry());
    m_dockPlacement->save(*kept);
    QMainWindow::closeEvent(event);
}

void MainWindow::restoreWindowPlacement()
{
    const auto kept = settings();
    const QByteArray geometry = kept->value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    m_dockPlacement->restore(*kept);
}

// A click outside the number box being typed into ends the typing: a control that takes the focus
// on a click takes it (so the other box can be typed into next), any other click sends the focus
// to the picture. Either way the box, losing the focus, brings its value into its range.
void MainWindow::leaveNumberBoxOnClickElsewhere(QWidget *clicked)
{
    QWidget *focused = focusWidget();
    auto *box = focused ? qobject_cast<SpinEdit *>(focused->parentWidget()) : nullptr;
    if (!box || !clicked || clicked->window() != this || box->isAncestorOf(clicked))
        return;
    if (clicked->isEnabled() && (clicked->focusPolicy() & Qt::ClickFocus))
        return;
    m_scrollArea->setFocus(Qt::MouseFocusReason);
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

void MainWindow::openImage()
{
    if (!m_prompts.runFileDialog(this, m_openImageDialog))
        return;
    openImageFile(m_openImageDialog.fileName);
}

bool MainWindow::deferWhileReading(std::function<void()> open)
{
    if (!isReading())
        return false;
    m_reading->cancel([this, open = std::move(open)] { runGuarded(open); });
    return true;
}

SamplePicture MainWindow::readInBackground(const QString &path, ReadingNotes *notes)
{
    const PictureReader read = m_pictureReader ? m_pictureReader : PictureReader(readPictureFile);
    auto [picture, seen] = m_reading->run(tr("Opening %1...").arg(QFileInfo(path).fileName()),
                                          [read, path](ReadingControl &control) {
                                              ReadingNotes own;
                                              own.control = &control;
                                              SamplePicture picture = read(path, &own);
                                              own.control = nullptr;
                                              return std::make_pair(std::move(picture), own);
                                          });
    if (notes)
        notes->endsEarly = seen.endsEarly;
    return std::move(picture);
}

void MainWindow::openImageFile(const QString &path)
{
    if (deferWhileReading([this, path] { openImageFile(path); }))
        return;
    m_openImageDialog.fileName = path;
    // Everything that can fail comes first, into a new raster; the workspace changes only after.
    ReadingNotes notes;
    SamplePicture picture = readInBackground(path, &notes);
    BusyCursor busy;
    if (m_study)
        m_study->keepCount();
    m_ws.openPicture(std::move(picture.samples), path);
    closeStudy();
    addRecent(path);
    // What the hint panel said of the picture before (its pages, its end) is no longer so.
    if (notes.endsEarly)
        m_statusBar->setText(StatusPanel::Hint, CodecMessages::fileEndsEarlyNotice());
    else if (picture.pageCount > 1)
        m_statusBar->setText(StatusPanel::Hint, tr("page 1 of %1").arg(picture.pageCount));
    else
        m_statusBar->setText(StatusPanel::Hint, QString());
}

void MainWindow::showPictureName()
{
    if (m_ws.pictureFileName().isEmpty())
        setWindowTitle(tr("[Empty] - ") + m_title);
    else
        setWindowTitle(shownName(m_ws.pictureFileName()) + QStringLiteral(" - ") + m_title);
}

void MainWindow::openMask()
{
    BorrowedDialog borrowed(m_openImageDialog, tr("Open mask bitmap"), maskOpenFilter());
    if (!m_prompts.runFileDialog(this, m_openImageDialog))
        return;
    if (!isBitmapName(m_openImageDialog.fileName))
        return;
    BusyCursor busy;
    openMaskBitmap(m_ws, m_openImageDialog.fileName, [this](const QString &path) {
        return m_reading->run(tr("Opening %1...").arg(QFileInfo(path).fileName()), [path](ReadingControl &control) {
            ReadingNotes notes;
            notes.control = &control;
            return readBmpFile(path, &notes).samples;
        });
    });
}

void MainWindow::importMarkers()
{
    if (!m_prompts.runFileDialog(this, m_importMarkersDialog))
        return;
    importMarkersFile(m_importMarkersDialog.fileName);
}

void MainWindow::importMarkersFile(const QString &path)
{
    m_importMarkersDialog.fileName = path;
    BusyCursor busy;
    noteMarkersLeftOut(importMarkerText(m_ws, path));
}

void MainWindow::noteMarkersLeftOut(std::size_t leftOut)
{
    if (leftOut > 0)
        m_statusBar->setText(StatusPanel::Hint, storeFullNotice(leftOut, MarkerStore::MaxMarkers));
}

void MainWindow::saveImage()
{
    if (!m_prompts.runFileDialog(this, m_saveImageDialog))
        return;
    BusyCursor busy;
    saveAnnotatedPicture(m_ws, m_saveImageDialog.fileName);
}

void MainWindow::saveMask()
{
    BorrowedDialog borrowed(m_saveImageDialog, tr("Save markers as a bitmap"), maskSaveFilter());
    if (!m_prompts.runFileDialog(this, m_saveImageDialog))
        return;
    for (MaskNameCheck check = checkMaskName(m_saveImageDialog.fileName); !check.accepted;
         check = checkMaskName(m_saveImageDialog.fileName)) {
        m_prompts.messageBox(this, m_title, check.message);
        if (!m_prompts.runFileDialog(this, m_saveImageDialog))
            return;
    }
    BusyCursor busy;
    saveMaskBitmap(m_ws, m_saveImageDialog.fileName);
}

void MainWindow::exportMarkers()
{
    if (!m_prompts.runFileDialog(this, m_exportMarkersDialog))
        return;
    BusyCursor busy;
    exportMarkerText(m_ws, m_exportMarkersDialog.fileName);
}

// The comparison of the markers with a reference count: the reference is read all or nothing, and
// the markers are paired within half the marker size until the panel's radius says otherwise.
void MainWindow::compareWithMarkerText()
{
    if (!m_prompts.runFileDialog(this, m_compareDialog))
        return;
    BusyCursor busy;
    std::vector<MarkerCentre> reference = readMarkerCentres(m_compareDialog.fileName);
    m_comparisonPanel->compareWith(std::move(reference), m_compareDialog.fileName, m_ws.store().markerSize() / 2.0);
    m_comparisonPanel->show();
}

void MainWindow::exportComparison()
{
    m_exportComparisonDialog.fileName.clear(); // the proposed name follows the picture
    if (!m_comparisonPanel->comparison() || !m_prompts.runFileDialog(this, m_exportComparisonDialog))
        return;
    m_comparisonFolder = QFileInfo(m_exportComparisonDialog.fileName).absolutePath();
    BusyCursor busy;
    exportComparisonTable(m_exportComparisonDialog.fileName, m_comparisonPanel->classCounts(),
                          m_comparisonPanel->comparison()->radius());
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

void MainWindow::recoverLastCount()
{
    if (deferWhileReading([this] { recoverLastCount(); }))
        return;
    // The counts no running window keeps: one comes back at once, of several the user chooses.
    const std::vector<KeptCountFile> counts = m_keeper->keptCountsOfGoneWindows();
    if (counts.empty())
        throw AppError::noKeptCount();
    std::size_t chosen = 0;
    if (counts.size() > 1) {
        const std::optional<std::size_t> answer = KeptCountChooser::choose(counts, this);
        if (!answer)
            return;
        chosen = *answer;
    }
    BusyCursor busy;
    // The kept count may be of a picture outside the study: the study is closed, as by Open image.
    if (m_study)
        m_study->keepCount();
    restoreKeptCount(m_ws, readRecoveryFile(counts[chosen].path),
                     [this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    closeStudy();
    // The count now lives in this window's own file; once that holds it, the gone window's file
    // would only offer it twice.
    m_keeper->flush();
    if (m_keeper->holdsPresentCount())
        QFile::remove(counts[chosen].path);
}

// Studies.

void MainWindow::openFolder()
{
    QString folder = m_study ? m_study->study().folder() : m_lastFolder;
    if (folder.isEmpty() && !m_ws.pictureFileName().isEmpty())
        folder = QFileInfo(m_ws.pictureFileName()).absolutePath();
    if (!m_prompts.runFolderDialog(this, tr("Open folder"), folder))
        return;
    openStudyFolder(folder);
}

void MainWindow::openStudyFolder(const QString &folder)
{
    if (deferWhileReading([this, folder] { openStudyFolder(folder); }))
        return;
    m_lastFolder = folder;
    if (m_study)
        m_study->keepCount();
    std::unique_ptr<StudySession> session;
    {
        BusyCursor busy;
        session = std::make_unique<StudySession>(m_ws, Study::open(folder));
    }
    // The first picture is opened before the study takes the place of the one open now, so that a
    // reading cancelled leaves that as it was.
    const StudyStep first =
        session->openFirst([this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    const StudySession *opened = session.get();
    connect(opened, &StudySession::countKeptBeside, this, [this](const QString &message) {
        m_countNotices.append(message);
        QTimer::singleShot(0, this, &MainWindow::showCountNotices);
    });
    m_studyPanel->setSession(nullptr);
    m_study = std::move(session);
    m_studyPanel->setSession(opened);
    m_studyPanel->show();
    enableStudyActions();
    m_exportSummaryDialog.fileName = opened->study().proposedSummaryPath();
    addRecent(opened->study().folder());
    showStudyStep(first, 1);
}

void MainWindow::openStudyPicture(int index)
{
    if (deferWhileReading([this, index] { openStudyPicture(index); }))
        return;
    if (!m_study || index < 0 || index >= m_study->study().size())
        return;
    ReadingNotes seen;
    const std::optional<QString> unreadable = m_study->openPicture(
        index, &seen, [this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    StudyStep opened;
    opened.opened = index;
    opened.countUnreadable = unreadable;
    opened.notes = seen;
    showStudyStep(opened, 1);
}

void MainWindow::showStudyStep(const StudyStep &step, int direction)
{
    enableStudyActions();
    const Study &study = m_study->study();
    // That the picture's file ends early matters more here than where the study stands, which
    // its panel shows.
    if (step.opened >= 0 && step.notes.endsEarly)
        m_statusBar->setText(StatusPanel::Hint, CodecMessages::fileEndsEarlyNotice());
    else if (step.opened >= 0)
        m_statusBar->setText(StatusPanel::Hint, tr("Picture %1 of %2 of the study; counts kept in %3")
                                                    .arg(step.opened + 1)
                                                    .arg(study.size())
                                                    .arg(study.countFolder()));
    else
        m_statusBar->setText(StatusPanel::Hint, direction > 0 ? tr("This is the last picture of the study")
                                                              : tr("This is the first picture of the study"));
    if (const QString messages = step.messages(); !messages.isEmpty())
        showError(messages);
}

void MainWindow::closeStudy()
{
    m_studyPanel->setSession(nullptr);
    m_studyPanel->hide();
    m_study.reset();
    enableStudyActions();
}

void MainWindow::enableStudyActions()
{
    m_nextPictureAct->setEnabled(m_study != nullptr);
    m_previousPictureAct->setEnabled(m_study != nullptr);
    m_exportSummaryAct->setEnabled(m_study != nullptr);
    m_studyPanelAct->setEnabled(m_study != nullptr);
}

void MainWindow::nextPicture()
{
    stepStudy(1);
}

void MainWindow::previousPicture()
{
    stepStudy(-1);
}

void MainWindow::stepStudy(int direction)
{
    if (deferWhileReading([this, direction] { stepStudy(direction); }))
        return;
    if (!m_study)
        return;
    const StudyStep step =
        m_study->step(direction, [this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    showStudyStep(step, direction);
}

void MainWindow::exportStudySummary()
{
    if (!m_study || !m_prompts.runFileDialog(this, m_exportSummaryDialog))
        return;
    BusyCursor busy;
    // The table holds the open picture's count as it stands.
    m_study->keepCount();
    m_study->study().exportSummary(m_exportSummaryDialog.fileName);
}

// Recent pictures and folders.

QStringList MainWindow::recentEntries() const
{
    return settingsList(settings()->value(RecentKey), RecentLimit);
}

void MainWindow::addRecent(const QString &path)
{
    const QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The settings file is UTF-8 text: a name with bytes that are not UTF-8 would come back as
    // another name, which names no file. It is not kept.
    if (!isPlainName(entry))
        return;
    QStringList recent = recentEntries();
    recent.removeAll(entry);
    recent.prepend(entry);
    while (recent.size() > RecentLimit)
        recent.removeLast();
    settings()->setValue(RecentKey, recent);
    // The menu is filled as it opens: the entry that runs this may be one of its actions.
    m_recentMenu->menuAction()->setEnabled(true);
}

void MainWindow::removeRecent(const QString &path)
{
    QStringList recent = recentEntries();
    recent.removeAll(path);
    settings()->setValue(RecentKey, recent);
    m_recentMenu->menuAction()->setEnabled(!recent.isEmpty());
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = recentEntries();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // Access keys 1 to 9, then 0 for the tenth.
        QString text = recent[i];
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = m_recentMenu->addAction(QStringLiteral("&%1 ").arg((i + 1) % 10) + text);
        entry->setObjectName(QStringLiteral("recentEntry%1").arg(i + 1));
        setHint(entry, tr("Open recent|Open %1").arg(recent[i]));
        connect(entry, &QAction::triggered, this, [this, path = recent[i]] { runGuarded([&] { openRecent(path); }); });
    }
    m_recentMenu->menuAction()->setEnabled(!recent.isEmpty());
}

void MainWindow::openRecent(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        removeRecent(path);
        throw AppError::recentEntryGone(path);
    }
    if (info.isDir())
        openStudyFolder(path);
    else
        openImageFile(path);
}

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
    // The room without scroll bars, in device pixels, as the zoom counts them.
    const QSize viewport = m_scrollArea->maximumViewportSize();
    const qreal ratio = m_view->devicePixelRatioF();
    QSize room(int(viewport.width() * ratio), int(viewport.height() * ratio));
    Zoom fit = Zoom::toFit(m_ws.pictureSize(), room);
    // Marker figures past the picture's edge need room too: the fit shrinks until they have it.
    for (int tries = 0; tries < 4; ++tries) {
        const QSize needed = m_view->deviceExtent(fit);
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
        const QSize shown = fit.toScreen(m_ws.pictureSize());
        if (needed.width() > room.width())
            room.rwidth() -= needed.width() - shown.width();
        if (needed.height() > room.height())
            room.rheight() -= needed.height() - shown.height();
        fit = Zoom::toFit(m_ws.pictureSize(), room);
    }
    setZoom(fit);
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
    QWidget *viewport = m_scrollArea->viewport();
    QScrollBar *horizontal = m_scrollArea->horizontalScrollBar();
    QScrollBar *vertical = m_scrollArea->verticalScrollBar();
    QPointF anchor(viewport->width() / 2, viewport->height() / 2);
    if (const std::optional<QPointF> pointer = m_view->exactPointer(); pointer && m_view->showsPicture(*pointer)) {
        const QPointF inViewport = m_view->mapTo(viewport, *pointer);
        if (QRectF(viewport->rect()).contains(inViewport))
            anchor = inViewport;
    }
    // The zoom counts device pixels; the scroll bars count points.
    const qreal ratio = m_view->devicePixelRatioF();
    // The device pixel under the pointer, as the view takes it.
    const QPoint deviceAnchor(int(std::floor(anchor.x() * ratio + 1e-6)), int(std::floor(anchor.y() * ratio + 1e-6)));
    const QPoint scroll = Zoom::anchoredScroll(m_view->zoom(), zoom, (QPointF(horizontal->value(), vertical->value()) * ratio).toPoint(),
                                               deviceAnchor);
    m_view->setZoom(zoom);
    horizontal->setValue(qRound(scroll.x() / ratio));
    vertical->setValue(qRound(scroll.y() / ratio));
    m_view->showPixelUnderPointer();
    m_statusBar->setText(StatusPanel::Hint, tr("Zoom %1").arg(zoom.percentText()));
    if (m_proposeDialog)
        m_proposeDialog->viewMoved();
}

// The class keys: 1 to 4 choose the class as a click on its counter does; R, G, B and K give the
// marker under the pointer that class.
bool MainWindow::pressClassKey(const QKeyEvent &key)
{
    if (key.modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return false;
    const int k = key.key();
    if (k >= Qt::Key_1 && k <= Qt::Key_4) {
        chooseClass(AllMarkerClasses[size_t(k - Qt::Key_1)]);
        return true;
    }
    const int letter = k >= Qt::Key_A && k <= Qt::Key_Z ? 'A' + (k - Qt::Key_A) : 0;
    const std::optional<MarkerClass> c = classFromLetter(char(letter));
    if (!c)
        return false;
    if (const int index = m_view->markerUnderPointer())
        m_ws.setMarkerClass(index, *c);
    return true;
}

} // namespace spotra
