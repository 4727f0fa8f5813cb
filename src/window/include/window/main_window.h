#pragma once

#include "controllers/recent_list.h"
#include "model/marker_class.h"
#include "window/prompts.h"
#include "workspace_files/class_names.h"
#include "workspace_files/picture_file.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace spotra {

class AboutDialog;
class InputHold;
class NumberBoxLeaving;
class StudyController;
class WheelToFocus;
class BackgroundReading;
class ClassNamesDialog;
class KeyboardShortcutsDialog;
class LevelsDialog;
class ComparisonLegend;
class ComparisonPanel;
class DockPlacement;
class EditHistory;
class RecoveryKeeper;
class StudySession;
struct StudyStep;
class Zoom;
class PictureScrollArea;
class PictureView;
class ProposeDialog;
class RegionsFeature;
class StatusBar;
class StudyPanel;
class ToolStrip;
class Workspace;

// The main window: the tool strip, the picture in its scroll view, the status bar, the menus and
// the commands behind them. Every command runs guarded: a failure shows in the error box and the
// program goes on. The window builds and wires; what a command does is decided by the workspace
// and the controllers (the study, the recovery file, the recent list). Its code is in
// main_window.cpp (widgets, wiring), main_window_actions.cpp (actions, menus, class keys),
// main_window_files.cpp (file dialogs and commands) and main_window_study.cpp (the study, Recover
// last count, the recent list).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The file dialogs the window keeps; each remembers the name and the filter entry last chosen.
    enum class FileDialog { OpenImage, SaveImage, ImportMarkers, ExportMarkers, ExportStudySummary, CompareMarkers,
                            ExportComparison };
    // How many pictures and folders File > Open recent lists.
    static constexpr int RecentLimit = RecentList::Limit;

    // title: the application title; prompts: how the window asks the user (dialogs, message boxes);
    // recoveryFolder: where the window keeps its counts and finds those of gone windows
    // (RecoveryKeeper::defaultFolder() when empty).
    MainWindow(Workspace &ws, const QString &title, Prompts &prompts, QWidget *parent = nullptr,
               const QString &recoveryFolder = QString());
    ~MainWindow() override;

    FileDialogState &fileDialog(FileDialog which);
    // The regions: their tools, panel, scale and files.
    RegionsFeature &regions() const { return *m_regions; }

    // Runs a command; a failure is shown in the error box and the program goes on.
    void runGuarded(const std::function<void()> &command);

    // The named file opened as "Open image" opens the name chosen in its dialog, which proposes it
    // next time; for a picture named on the command line or dropped on the window. Throws on failure.
    // An open study first keeps its picture's count and is closed once the picture has opened.
    //
    // Every picture the window opens (these two, a step through a study, Recover last count, a
    // mask bitmap) is read on a worker thread while the window goes on answering (see
    // BackgroundReading): past half a second a progress dialog with Cancel shows. Cancel leaves
    // everything as it was, without an error box (the call throws ReadingCancelled). While a
    // reading runs the window takes no edit; a new open cancels the one under way and runs once
    // that has ended (the call itself returns at once).
    void openImageFile(const QString &path);
    // Opens the folder as a study, as "Open folder..." opens the one chosen in its dialog, after
    // keeping the count of a study open before; the first picture without a count opens. For a
    // folder named on the command line or dropped on the window. Throws on failure.
    void openStudyFolder(const QString &folder);
    // Whether a picture is being read.
    bool isReading() const;
    // What the window reads picture files with on its worker thread: readPictureFile, unless
    // another reader is set (one that reads a slow device, or that tests hold).
    void setPictureReader(PictureReader read) { m_pictureReader = std::move(read); }
    // The open study, or none.
    const StudySession *studySession() const;
    // Puts the window where and as large as it was last closed, its docks too (kept in the settings).
    void restoreWindowPlacement();
    // The recent pictures and folders, newest first, as File > Open recent lists them.
    QStringList recentEntries() const;
    // The named file imported as "Import markers from text" imports the one chosen in its dialog.
    void importMarkersFile(const QString &path);
    // After an import of any kind: says in the hint panel how many markers were not added because
    // the store was full (nothing when leftOut is 0).
    void noteMarkersLeftOut(std::size_t leftOut);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void openImage();
    void openMask();
    void importMarkers();
    void saveImage();
    void saveMask();
    void exportMarkers();
    void compareWithMarkerText();
    void exportComparison();
    void clearStaticMarkers();
    void clearDynamicMarkers();
    void about();
    void recoverLastCount();
    void openFolder();
    void nextPicture();
    void previousPicture();
    void exportStudySummary();
    void openRecent(const QString &path);
    void zoomIn();
    void zoomOut();
    void showActualSize();
    void fitToWindow();
    void proposeMarkers();
    void openLevelsDialog();

    void chooseClass(MarkerClass c);
    void showPixel(QPoint pixel);
    void showError(const QString &message);
    void focusPicture();

private:
    void createWidgets();
    void createActions();
    void createMenus();
    void createDialogs();
    // Reads the picture file with the picture reader on a worker thread (see openImageFile).
    SamplePicture readInBackground(const QString &path, ReadingNotes *notes);
    // While a reading runs: cancels it, has open run once it has ended and returns true. Every
    // open calls this first.
    bool deferWhileReading(std::function<void()> open);
    // Whether input to this object is held back while a reading runs: the window's own widgets
    // and its dialogs that edit, not its menus or the study's table.
    bool heldWhileReading(QObject *watched) const;
    void showPictureName();
    // Shows the picture at this zoom (anchored as PictureScrollArea::setZoomAnchored() says) and
    // says the zoom in the hint panel.
    void setZoom(const Zoom &zoom);
    // The class keys, actions of the picture's scroll view, taken while it has the focus.
    void createClassKeys();
    // The study's commands follow whether one is open.
    void connectStudy();
    // Opens the study's picture at index, keeping the count of the one open now.
    void openStudyPicture(int index);
    // Steps through the study (+1 next, -1 previous) past the pictures that cannot be read.
    void stepStudy(int direction);
    void showCountNotices();
    // Says where a step through the study went, and what it found unreadable on the way.
    void showStudyStep(const StudyStep &step, int direction);
    void enableStudyActions();
    // Puts the path at the top of the recent list.
    void addRecent(const QString &path);
    void fillRecentMenu();
    QAction *createAction(const char *name, const QString &text, const QString &hint,
                          const QKeySequence &shortcut, const std::function<void()> &command);
    // An action of the window's, with its hint ("tool tip|status tip"), running command when
    // triggered (unless a reading is under way and the command waits for none).
    QAction *setUpCommand(QAction *action, const QString &hint, const std::function<void()> &command);

    Workspace &m_ws;
    QString m_title;
    Prompts &m_prompts;
    RecoveryKeeper *m_keeper = nullptr;
    StudyController *m_studies = nullptr;
    RecentList m_recent;
    InputHold *m_inputHold = nullptr;
    NumberBoxLeaving *m_numberBoxLeaving = nullptr;
    WheelToFocus *m_wheelToFocus = nullptr;
    BackgroundReading *m_reading = nullptr;
    QStringList m_countNotices; // what keeping counts had to say, not yet said
    PictureReader m_pictureReader;

    ToolStrip *m_toolStrip = nullptr;
    PictureScrollArea *m_scrollArea = nullptr;
    PictureView *m_view = nullptr;
    StatusBar *m_statusBar = nullptr;
    AboutDialog *m_aboutDialog = nullptr;
    StudyPanel *m_studyPanel = nullptr;
    LevelsDialog *m_levelsDialog = nullptr;
    ComparisonPanel *m_comparisonPanel = nullptr;
    ComparisonLegend *m_comparisonLegend = nullptr;
    DockPlacement *m_dockPlacement = nullptr;
    RegionsFeature *m_regions = nullptr;

    QAction *m_openImageAct = nullptr;
    QAction *m_openMaskAct = nullptr;
    QAction *m_importMarkersAct = nullptr;
    QAction *m_saveImageAct = nullptr;
    QAction *m_saveMaskAct = nullptr;
    QAction *m_exportMarkersAct = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_clearStaticMarkersAct = nullptr;
    QAction *m_clearMarkersAct = nullptr;
    QAction *m_aboutAct = nullptr;
    QAction *m_keyboardShortcutsAct = nullptr;
    KeyboardShortcutsDialog *m_keyboardShortcutsDialog = nullptr;
    QAction *m_undoAct = nullptr;
    QAction *m_redoAct = nullptr;
    QAction *m_recoverAct = nullptr;
    QAction *m_zoomInAct = nullptr;
    QAction *m_zoomOutAct = nullptr;
    QAction *m_actualSizeAct = nullptr;
    QAction *m_fitToWindowAct = nullptr;
    QAction *m_proposeMarkersAct = nullptr;
    ProposeDialog *m_proposeDialog = nullptr;
    QAction *m_openFolderAct = nullptr;
    QAction *m_nextPictureAct = nullptr;
    QAction *m_previousPictureAct = nullptr;
    QAction *m_exportSummaryAct = nullptr;
    QMenu *m_recentMenu = nullptr;
    QAction *m_studyPanelAct = nullptr;

    QString m_lastFolder;
    QAction *m_levelsAct = nullptr;
    QAction *m_compareAct = nullptr;
    QAction *m_comparisonPanelAct = nullptr;

    FileDialogState m_openImageDialog;
    FileDialogState m_saveImageDialog;
    FileDialogState m_importMarkersDialog;
    FileDialogState m_exportMarkersDialog;
    FileDialogState m_exportSummaryDialog;
    FileDialogState m_compareDialog;
    FileDialogState m_exportComparisonDialog;
    // Where the comparison's table went last; empty before the first.
    QString m_comparisonFolder;

    // The markers' exchange with other tools, the classes' names and the measurements at the
    // markers (main_window_exchange.cpp).
public:
    // The classes' names in force: the open study's, or those for pictures opened alone.
    const ClassNames &classNames() const { return m_classNames; }
    // Keeps the names (for the open study, or else as those for pictures opened alone) and shows
    // them on the counters' tool tips and the study panel's headers.
    void setClassNames(const ClassNames &names);

private:
    void createExchangeActions();
    void connectClassNames();
    void showClassNames();
    void editClassNames();
    void exportMarkersAs();
    void importMarkersFrom();
    void exportMarkerMeasurements();

    ClassNames m_classNames;
    ClassNamesDialog *m_classNamesDialog = nullptr;
    QAction *m_classNamesAct = nullptr;
    QAction *m_exportMarkersAsAct = nullptr;
    QAction *m_importMarkersFromAct = nullptr;
    QAction *m_exportMeasurementsAct = nullptr;
    FileDialogState m_exchangeExportDialog;
    FileDialogState m_exchangeImportDialog;
    FileDialogState m_measurementsDialog;
};

} // namespace spotra
