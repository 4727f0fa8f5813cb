/*
 * Turns the window's commands into QActions, binds their keys and hangs them in the menus. A
 * command made by createAction() passes through setUpCommand(), where a trigger first asks
 * isReading() and then runs under runGuarded(), so that a failure ends in the error box. The order
 * of the constructor's calls matters: createWidgets() makes the panels whose toggle actions
 * createActions() takes, and createMenus() needs the finished actions. The class keys have no menu
 * entry and hang on the picture's scroll view instead. The recent list's menu is rebuilt while the
 * window runs.
 */
#include "window/main_window.h"

#include "controllers/study_controller.h"
#include "model/workspace.h"
#include "window/action_hint.h"
#include "window/comparison_panel.h"
#include "window/history_actions.h"
#include "window/keyboard_shortcuts_dialog.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/regions_feature.h"
#include "window/study_panel.h"

#include <QAction>
#include <QMenuBar>

// The window's actions, its menus and the recent list's menu.

namespace spotra {

QAction *MainWindow::createAction(const char *name, const QString &text, const QString &hint,
                                  const QKeySequence &shortcut, const std::function<void()> &command)
{
    auto *action = new QAction(text, this);
    // The name has to be set before setUpCommand(), which decides by it whether the command goes
    // on during a reading.
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return setUpCommand(action, hint, command);
}

// Shared by createAction() and by undo and redo, whose actions are made elsewhere. It sets no
// text, name or key, so the action must come with them. Call it once for an action: a second call
// would connect a second command, and one trigger would run both.
QAction *MainWindow::setUpCommand(QAction *action, const QString &hint, const std::function<void()> &command)
{
    setHint(action, hint);
    // The key works wherever the focus is in the window, and also in another window whose widget
    // holds the action, as the progress dialog of a reading does.
    action->setShortcutContext(Qt::WindowShortcut);
    // While a picture is read, the commands that would change or save what the window shows wait
    // for no one: they do nothing. Opens (which cancel the reading), the view and help go on.
    static const QStringList takenWhileReading = {
        QStringLiteral("openImageAction"),   QStringLiteral("openFolderAction"),  QStringLiteral("nextPictureAction"),
        QStringLiteral("previousPictureAction"), QStringLiteral("recoverCountAction"), QStringLiteral("exitAction"),
        QStringLiteral("aboutAction"),       QStringLiteral("keyboardShortcutsAction"), QStringLiteral("zoomInAction"),
        QStringLiteral("zoomOutAction"),     QStringLiteral("actualSizeAction"),  QStringLiteral("fitToWindowAction")};
    // Looked up once and kept by the handler, so a later change of the name has no effect. With
    // saveImageAction taken is false, and a trigger during a reading returns before the command;
    // with openFolderAction it is true and the command runs. A new command is held back during a
    // reading until its name is put in the list.
    const bool taken = takenWhileReading.contains(action->objectName());
    connect(action, &QAction::triggered, this, [this, command, taken] {
        if (!taken && isReading())
            return;
        // The commands need no error handling of their own: a message from failureOf() is shown by
        // runGuarded().
        runGuarded(command);
    });
    return action;
}

// Runs after createWidgets(), since it borrows the toggle actions of m_studyPanel and
// m_comparisonPanel. The keys set here do nothing until the action is on a widget, which
// createMenus() sees to.
void MainWindow::createActions()
{
    // This action and those for the folder, the next and the previous picture are also put on the
    // progress dialog of a reading, so their names must stay in the list of setUpCommand() for the
    // keys to work there.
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
    // May run during a reading because closeEvent() stops the reading first, then keeps the count
    // and the window's placement.
    m_exitAct = createAction("exitAction", tr("E&xit"), tr("Exit|Exit application"), {},
                             [this] { close(); });
    // Static markers are the workspace's static layer, emptied by clearStaticLayer(); the dynamic
    // ones below are cleared by clearMarkers().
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
                                              // Made at the first use and kept, so later calls
                                              // bring the same dialog back.
                                              if (!m_keyboardShortcutsDialog)
                                                  m_keyboardShortcutsDialog = new KeyboardShortcutsDialog(this);
                                              // show() does nothing to a dialog already on the
                                              // screen, so an open one has its list brought up to
                                              // date here.
                                              if (m_keyboardShortcutsDialog->isVisible())
                                                  m_keyboardShortcutsDialog->refresh();
                                              m_keyboardShortcutsDialog->show();
                                              m_keyboardShortcutsDialog->raise();
                                              m_keyboardShortcutsDialog->activateWindow();
                                          });

    // Undo and redo take their text and key from the functions that make them; only the hint, the
    // shortcut context and the command are added here.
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
    // Replaces the single key given above with two. On many keyboards plus is the shifted equals
    // key, so Ctrl with the unshifted key zooms in as well.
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
    // Qt tries shortcuts before it hands a plain key press to the focused widget, so while this
    // action is enabled Page Down changes the picture instead of scrolling; Page Up does the same
    // below.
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
    // The dock owns this action and keeps its check mark in step with the panel. It does not go
    // through setUpCommand(), so it works during a reading too.
    m_studyPanelAct = m_studyPanel->toggleViewAction();
    m_studyPanelAct->setObjectName(QStringLiteral("studyPanelAction"));
    // Qt fills this text from the dock's window title, so a later change of that title would
    // overwrite it.
    m_studyPanelAct->setText(tr("&Study panel"));
    setHint(m_studyPanelAct, tr("Study panel|Show or hide the table of the study's pictures and their counts"));
    enableStudyActions();
    // Stands in the View menu but is not in the list of setUpCommand(), so unlike the zoom
    // commands it does nothing during a reading.
    m_levelsAct = createAction("levelsAction", tr("&Levels..."),
                               tr("Levels|Set the black point, the white point and the gamma the picture is shown with"),
                               QKeySequence(Qt::CTRL | Qt::Key_L), [this] { openLevelsDialog(); });
    // Like the study panel's, the panel's own item: it hides the panel and keeps the comparison.
    m_comparisonPanelAct = m_comparisonPanel->toggleViewAction();
    m_comparisonPanelAct->setObjectName(QStringLiteral("comparisonPanelAction"));
    m_comparisonPanelAct->setText(tr("Comparison &panel"));
    setHint(m_comparisonPanelAct, tr("Comparison panel|Show or hide the comparison with another count"));
}

// The class keys: 1 to 4 choose the class as a click on its counter does; R, G, B and K give the
// marker under the pointer that class. They are the picture's: taken while its scroll view has the
// keyboard, and, as every edit, not while a picture is read.
void MainWindow::createClassKeys()
{
    // Does not use createAction(), which would make the keys work in the whole window: a digit
    // typed in a number box would then choose a class.
    auto addKey = [this](const QString &name, const QList<QKeySequence> &keys, const std::function<void()> &command) {
        auto *action = new QAction(m_scrollArea);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, [this, command] {
            if (!isReading())
                runGuarded(command);
        });
        // The shortcut context looks at the widgets an action was added to; being the scroll
        // view's child is not enough for the key to work.
        m_scrollArea->addAction(action);
    };
    for (MarkerClass c : AllMarkerClasses) {
        // Qt's digit keys follow one another, so index 0 gives Key_1 and index 3 gives Key_4.
        const int number = Qt::Key_1 + classIndex(c);
        const QChar letter = QLatin1Char(classLetter(c));
        // The keypad's digits too: Qt tries a key without the keypad when nothing takes it with.
        addKey(QStringLiteral("chooseClass%1Action").arg(letter), {QKeySequence(number)}, [this, c] { chooseClass(c); });
        // Qt's letter keys have the codes of the capital letters: for 'R' the sum is Key_A + 17,
        // which is Key_R. classLetter() must therefore return a capital from A to Z.
        addKey(QStringLiteral("giveClass%1Action").arg(letter), {QKeySequence(Qt::Key_A + (classLetter(c) - 'A'))}, [this, c] {
            // The marker is looked up when the key is pressed; with none under the pointer the key
            // does nothing.
            if (const std::optional<int> index = m_view->markerUnderPointer())
                m_ws.setMarkerClass(*index, c);
        });
    }
}

// Runs once, after every action named here has been made. The menus only refer to the actions,
// which keep their owners.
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
    // Filled once now as well, so that the menu's action starts enabled or disabled to suit the
    // list.
    fillRecentMenu();
    fileMenu->addSeparator();
    // This action and the next two are not made by createActions(); they must be set before this
    // point, as must m_classNamesAct below.
    fileMenu->addAction(m_importMarkersFromAct);
    fileMenu->addAction(m_exportMarkersAsAct);
    fileMenu->addAction(m_exportMeasurementsAct);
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
    editMenu->addAction(m_classNamesAct);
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

    // The regions add their menu, toolbar, panel and the File menu's regions commands (after the
    // markers' ones).
    const QList<QAction *> fileItems = fileMenu->actions();
    // Made last, when the menus it extends are filled. The action passed is the one just before
    // "Open folder": that stands at index 7, so index 6, the separator after the marker commands,
    // is taken. Moving "Open folder" in the menu moves this place too, and value() gives null
    // rather than failing if the index is out of range.
    m_regions = new RegionsFeature(*this, m_ws, *m_view, *m_scrollArea, m_prompts, *fileMenu,
                                   fileItems.value(fileItems.indexOf(m_openFolderAct) - 1), *editMenu,
                                   *viewMenu);
}

void MainWindow::fillRecentMenu()
{
    // Also deletes the old entries, which belong to the menu, so no pointer to an entry may be
    // kept across a refill.
    m_recentMenu->clear();
    const QStringList recent = m_recent.entries();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        // Access keys 1 to 9, then 0 for the tenth.
        QString text = recent[i];
        // A single ampersand in a menu text marks the access key, so "A&B" has to be written
        // "A&&B" to be shown as it is.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first entry gets 1 % 10 = 1, the ninth 9 and the tenth 10 % 10 = 0.
        QAction *entry = m_recentMenu->addAction(QStringLiteral("&%1 ").arg((i + 1) % 10) + text);
        entry->setObjectName(QStringLiteral("recentEntry%1").arg(i + 1));
        // Takes the path as listed, without the doubled ampersands of the menu text.
        setHint(entry, tr("Open recent|Open %1").arg(recent[i]));
        // The path is copied into the handler, since the list ends with this call. There is no
        // check for a reading here: like the other opens, an entry may be chosen during one.
        connect(entry, &QAction::triggered, this, [this, path = recent[i]] { runGuarded([&] { openRecent(path); }); });
    }
    // A disabled submenu cannot be opened and so never sends aboutToShow; after the first entry
    // joins an empty list, this method has to be called directly to enable it again.
    m_recentMenu->menuAction()->setEnabled(!recent.isEmpty());
}

} // namespace spotra
