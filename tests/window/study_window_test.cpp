/*
 * Drives a real main window through the life of a study: opening a folder of pictures, stepping
 * between them, keeping each picture's count in a text file, exporting a summary and closing.
 * Before each test init() empties the settings and writes three pictures into a new folder, so no
 * test depends on another's counts. A test scripts the dialog answers, triggers menu actions or
 * sends keys, then checks both what the window shows and the bytes on disk. Answers must be set
 * before the action that asks for them, and a count file is looked at after the step, export or
 * close that writes it.
 */
#include "app/command_line.h"
#include "support/encoded_pictures.h"
#include "support/fixtures.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/file_drop.h"
#include "window/picture_scroll_area.h"
#include "window/status_bar.h"
#include "controllers/recovery_file.h"
#include "controllers/study_session.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

// Opens the user's settings under the name the tests share, so that clear() in init() empties what
// an earlier test left there, such as recent entries. QSettings cannot be copied; returning the
// temporary works because it is built directly in the caller.
QSettings programSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Spotra", "Spotra");
}

// The access key of a menu item's text ("Open &folder..." -> 'F'), or 0.
QChar accessKey(const QString &text)
{
    // The loop ends one character early so that text[i + 1] exists. An empty text, as a separator
    // has, or a lone '&' at the end therefore gives the null QChar.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return text[i + 1].toUpper();
            // "&&" is a literal ampersand, so both characters are passed over. In "A && &b" the
            // pair at 2 and 3 is skipped, and the '&' at 5 gives 'B'; without the skip, the second
            // '&' of the pair would be taken as a marker and give a space.
            ++i;
        }
    }
    return QChar();
}

} // namespace

// Qt Test runs the private slots on one instance, so m_dir lives through all tests while m_folder
// changes with each. The helpers above the slots are plain members and are not run as tests.
class StudyWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The study folder of the running test, set by init(). It has no spotra-counts at first; a
    // test that puts a count file there itself has to create that folder beforehand.
    QString m_folder;

    // The picture's own extension stays in the name: b1.bmp gives b1.bmp.txt. Passing "b1.bmp-2"
    // gives b1.bmp-2.txt, the file used when the first name must not be written over.
    QString countFile(const QString &picture) const { return m_folder + "/spotra-counts/" + picture + ".txt"; }

    // Opens the study through File > Open folder, as the user does.
    void openThroughDialog(WindowFixture &w, const QString &folder)
    {
        // The answer is set first because trigger() runs the action at once and the dialog is
        // asked for within that call. Errors are left to the caller, since some tests expect one.
        w.prompts.answer(folder);
        w.action("openFolderAction")->trigger();
    }

    void pressOnPicture(WindowFixture &w, int key)
    {
        // The key goes straight to the scroll area, whichever widget has the focus, so what is
        // tested is the stepping from the picture itself.
        QTest::keyClick(w.scrollArea(), Qt::Key(key));
    }

private slots:
    // Runs before each test function and before each row of a data-driven one, so both rows of the
    // exit test start with a folder of their own.
    void init()
    {
        programSettings().clear();
        // The random number keeps the folders of different tests apart inside the shared temporary
        // folder, which is removed with the test object.
        m_folder = m_dir.filePath(QString("study-%1").arg(QRandomGenerator::global()->generate()));
        QVERIFY(QDir().mkpath(m_folder));
        // The names are chosen for the order of the study: b1, B2, b10. Plain text order would put
        // b10 before B2 or B2 before b1, so the steps in the tests show that numbers count as
        // numbers and case is ignored.
        putShadedPicture(m_folder + "/b10.bmp", 30);
        putShadedPicture(m_folder + "/b1.bmp", 10);
        putShadedPicture(m_folder + "/B2.BMP", 20);
    }

    void studyItemsInTheFileMenu()
    {
        WindowFixture w;
        struct Item {
            const char *action, *caption, *shortcut, *tip;
        };
        // The order here is the order in the menu, because the loop below takes the index as the
        // position. An empty shortcut means that the action must have none.
        const Item items[] = {
            {"openFolderAction", "Open &folder...", "Ctrl+Shift+O", "Open folder"},
            {"nextPictureAction", "&Next picture", "PgDown", "Next picture"},
            {"previousPictureAction", "Pre&vious picture", "PgUp", "Previous picture"},
            {"exportSummaryAction", "Export study s&ummary...", "", "Export study summary"},
            {"openRecentAction", "Open &recent", "", "Open recent"},
        };
        // The five items are expected at positions 10 to 14, so a command added to the File menu
        // ahead of them shifts the expected start.
        const QList<QAction *> file = w.menu("fileMenu")->actions();
        for (size_t i = 0; i < std::size(items); ++i) {
            QAction *action = w.action(items[i].action);
            // After the markers' and the regions' file commands and a separator.
            QCOMPARE(file.at(qsizetype(10 + i)), action);
            QCOMPARE(action->text(), QString(items[i].caption));
            QCOMPARE(action->shortcut().toString(), QString(items[i].shortcut));
            QCOMPARE(action->toolTip(), QString(items[i].tip));
            // The status tip has to say more than the tool tip; the same text in both would fail.
            QVERIFY(action->statusTip().size() > action->toolTip().size());
        }
        // Without a study there is nothing to step through or export, and no recent entry.
        for (const char *name : {"nextPictureAction", "previousPictureAction", "exportSummaryAction", "openRecentAction"})
            QVERIFY2(!w.action(name)->isEnabled(), name);
        // Every item of every menu has an access key of its own.
        for (QMenu *menu : w.window->findChildren<QMenu *>()) {
            // The set is made anew for each menu, as a letter may be used again in another one.
            QSet<QChar> keys;
            for (QAction *action : menu->actions()) {
                // The key comes back in upper case, so "&next" and "&Next" would count as the same
                // key. Separators have no text and are skipped by the null check below.
                const QChar key = accessKey(action->text());
                // Every letter of this item's text is another's key: it shares the summary's.
                if (key.isNull() || action->objectName() == "exportMeasurementsAction")
                    continue;
                QVERIFY2(!keys.contains(key), qPrintable(menu->objectName() + ": " + action->text()));
                keys.insert(key);
            }
        }
    }

    // The first picture without a count opens; Page Down and Page Up step, keeping each count.
    void openAndStepWithTheKeys()
    {
        QVERIFY(QDir(m_folder).mkpath("spotra-counts"));
        // With b1 already counted, the first picture without a count is B2, the middle one, which
        // leaves a step in both directions. The line starting with ';' adds no marker: the count
        // later reads 1.
        putFileBytes(countFile("b1.bmp"), "; b1\r\nG 3 3\r\n");
        WindowFixture w;
        openThroughDialog(w, m_folder);
        QCOMPARE(w.prompts.dialogs.last().title, QString("Open folder"));
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/B2.BMP");
        QCOMPARE(w.window->windowTitle(), m_folder + "/B2.BMP - " + WindowFixture::Title);
        QVERIFY(w.action("nextPictureAction")->isEnabled());
        QVERIFY(w.statusBar()->text(StatusPanel::Hint).contains(m_folder + "/spotra-counts"));
        // No override cursor may be left once the study is open; a busy cursor that was set and
        // not taken back would stay over the whole program.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        w.ws->addMarker(MarkerClass::K, 10, 10);
        pressOnPicture(w, Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b10.bmp");
        // The step itself writes the count of the picture being left. Just the end is compared, so
        // the lines ahead of the markers are free to change.
        QVERIFY(fileBytes(countFile("B2.BMP")).endsWith("\r\nK 10 10\r\n"));
        pressOnPicture(w, Qt::Key_PageDown); // the last one: said, nothing changes
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b10.bmp");
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), QString("This is the last picture of the study"));

        pressOnPicture(w, Qt::Key_PageUp);
        pressOnPicture(w, Qt::Key_PageUp);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        QCOMPARE(w.counter(MarkerClass::G), QString("1"));
        pressOnPicture(w, Qt::Key_PageUp);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), QString("This is the first picture of the study"));
        pressOnPicture(w, Qt::Key_PageDown);
        // B2's marker comes back from its file after two pictures were visited in between. Undo is
        // off although a marker is there, since reading a count is not an edit.
        QCOMPARE(w.counter(MarkerClass::K), QString("1"));
        QVERIFY(!w.action("undoAction")->isEnabled()); // a fresh history
        QVERIFY(w.prompts.errors.isEmpty());
    }

    // A picture of the study whose file ends early says so in the hint panel, as Open image does;
    // the next one says where the study stands again.
    void pictureCutShortSaysSo()
    {
        // A subfolder keeps the three pictures of init() out of this study, so a.jpg is the first
        // of exactly two.
        const QString folder = m_folder + "/cut";
        QVERIFY(QDir().mkpath(folder));
        putFileBytes(folder + "/a.jpg", fixtureBytes("truncated.jpg"));
        putShadedPicture(folder + "/b.bmp", 40);
        WindowFixture w;
        openThroughDialog(w, folder);
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(w.ws->pictureFileName(), folder + "/a.jpg");
        // The picture still opens and no error is shown; the warning takes the place of the line
        // that tells the position in the study.
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), QString("The file ends early: the lower part of the picture is missing"));
        pressOnPicture(w, Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), folder + "/b.bmp");
        QVERIFY(w.statusBar()->text(StatusPanel::Hint).startsWith("Picture 2 of 2 of the study"));
    }

    // Open image keeps the count and closes the study; the keys scroll the picture again.
    void openImageClosesTheStudy()
    {
        WindowFixture w;
        openThroughDialog(w, m_folder);
        w.ws->addMarker(MarkerClass::R, 5, 5);
        w.prompts.answer(m_folder + "/b10.bmp");
        w.action("openImageAction")->trigger();
        QVERIFY(w.prompts.errors.isEmpty());
        QVERIFY(fileBytes(countFile("b1.bmp")).endsWith("\r\nR 5 5\r\n"));
        // The order matters to the user's work: the marker set on b1 is on disk by the time the
        // session is gone.
        QCOMPARE(w.window->studySession(), nullptr);
        QVERIFY(!w.action("nextPictureAction")->isEnabled());
        w.ws->addMarker(MarkerClass::R, 6, 6);
        w.window->close();
        QVERIFY(!QFile::exists(countFile("b10.bmp"))); // outside a study nothing is kept beside the pictures
    }

    void failedOpenImageKeepsTheStudy()
    {
        WindowFixture w;
        openThroughDialog(w, m_folder);
        w.ws->addMarker(MarkerClass::R, 5, 5);
        // No such file exists, so opening fails after the dialog was answered. The study must not
        // have been closed by then, or the window would be left without one.
        w.prompts.answer(m_folder + "/missing.jpg");
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.window->studySession());
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        w.ws->addMarker(MarkerClass::R, 6, 6);
        w.action("nextPictureAction")->trigger();
        // Both markers are in the file: the one set before the failed open was not lost, and the
        // one set after it joined the same count.
        QVERIFY(fileBytes(countFile("b1.bmp")).endsWith("\r\nR 5 5\r\nR 6 6\r\n"));
    }

    void foldersThatCannotOpen()
    {
        WindowFixture w;
        const QString empty = m_dir.filePath("empty");
        QVERIFY(QDir().mkpath(empty));
        openThroughDialog(w, empty);
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors.last().second, "The folder " + empty + " holds no pictures.");
        QCOMPARE(w.window->studySession(), nullptr);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // A cancelled dialog is no error, so the number of errors stays at 1 below. The folder
        // proposed is the empty one, which shows that a folder is remembered even when no study
        // came of it.
        w.prompts.cancel();
        w.action("openFolderAction")->trigger();
        QCOMPARE(w.prompts.dialogs.last().proposedName, empty); // starts where the last one was
        QCOMPARE(w.prompts.errors.size(), 1);
    }

    void unreadableCountIsShown()
    {
        QVERIFY(QDir(m_folder).mkpath("spotra-counts"));
        putFileBytes(countFile("b1.bmp"), "R 1 one\r\n");
        putFileBytes(countFile("B2.BMP"), "R 1 1\r\n");
        putFileBytes(countFile("b10.bmp"), "R 1 1\r\n");
        WindowFixture w;
        openThroughDialog(w, m_folder);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.prompts.errors.last().second.startsWith("The count kept in " + countFile("b1.bmp") +
                                                          " cannot be read: Invalid numeric input on line 1."));
        // The message also names the -2 file, so the user learns which name is used beside the
        // unreadable one.
        QVERIFY(w.prompts.errors.last().second.contains(m_folder + "/spotra-counts/b1.bmp-2.txt"));
        QCOMPARE(w.counter(MarkerClass::R), QString("0"));
        // Messages have to wait until the busy cursor is gone, or the user would face a dialog
        // under an hourglass.
        QCOMPARE(w.prompts.errorsUnderBusyCursor, 0);
    }

    // A count another window or program wrote since this window read it is not written over: this
    // window's count goes beside it, and the message says so once the step is done.
    void countChangedElsewhereIsKeptBeside()
    {
        WindowFixture w;
        openThroughDialog(w, m_folder);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        // The count folder appears after the study was opened, so this window read b1 as having no
        // count. The file put there now is a change it has not seen.
        QVERIFY(QDir(m_folder).mkpath("spotra-counts"));
        const QByteArray theirs = "; another window\r\nG 1 1\r\n";
        putFileBytes(countFile("b1.bmp"), theirs);
        w.ws->addMarker(MarkerClass::K, 10, 10);
        pressOnPicture(w, Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/B2.BMP");
        // Waits for the message, as it may come after the key press has returned; by then the step
        // to B2 is already done.
        QTRY_COMPARE(w.prompts.errors.size(), 1);
        // The three paths are filled in by one arg() call, so a '%' and digit inside a path would
        // not be taken for a further placeholder.
        QCOMPARE(w.prompts.errors.last().second,
                 QString("The count of %1 in %2 was changed by another window or program since it was read here. So as not "
                         "to overwrite that change, this count is kept in %3.")
                     .arg(m_folder + "/b1.bmp", countFile("b1.bmp"), countFile("b1.bmp-2")));
        QCOMPARE(w.prompts.errorsUnderBusyCursor, 0);
        // Compared whole, not by its end: the other program's file must be left byte for byte.
        QCOMPARE(fileBytes(countFile("b1.bmp")), theirs);
        QVERIFY(fileBytes(countFile("b1.bmp-2")).endsWith("\r\nK 10 10\r\n"));
        pressOnPicture(w, Qt::Key_PageUp); // the newer count is the picture's
        QCOMPARE(w.counter(MarkerClass::K), QString("1"));
        QCOMPARE(w.counter(MarkerClass::G), QString("0"));
        QCOMPARE(w.prompts.errors.size(), 1);
    }

    void exportSummaryProposesTheStudyFolder()
    {
        WindowFixture w;
        openThroughDialog(w, m_folder);
        w.ws->addMarker(MarkerClass::B, 5, 5);
        w.ws->addMarker(MarkerClass::B, 6, 6);
        w.prompts.answer(m_folder + "/summary"); // the extension is added
        w.action("exportSummaryAction")->trigger();
        QVERIFY(w.prompts.errors.isEmpty());
        const TestPrompts::Shown &shown = w.prompts.dialogs.last();
        QCOMPARE(shown.title, QString("Export study summary"));
        QCOMPARE(shown.proposedName, m_folder + "/summary.csv");
        // The two markers are in the summary though no step or close came before the export.
        // Pictures without a count have empty fields, not zeros, so "not counted" and "counted,
        // none found" stay apart.
        QCOMPARE(fileBytes(m_folder + "/summary.csv"),
                 QByteArray("picture,R,G,B,K,total\r\nb1.bmp,0,0,2,0,2\r\nB2.BMP,,,,,\r\nb10.bmp,,,,,\r\n"));
    }

    void recentPicturesAndFolders()
    {
        WindowFixture w;
        const QString picture = m_folder + "/b10.bmp";
        w.window->openImageFile(picture);
        openThroughDialog(w, m_folder);
        // The newest entry comes first, and pictures and folders share one list.
        QCOMPARE(w.window->recentEntries(), QStringList({m_folder, picture}));
        QVERIFY(w.action("openRecentAction")->isEnabled());

        QMenu *recent = w.menu("recentMenu");
        // The menu is never popped up here, so the signal that comes before showing it is sent by
        // hand; it has to be repeated before the actions are read again after a change.
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 2);
        QCOMPARE(recent->actions().at(0)->text(), "&1 " + m_folder);
        QCOMPARE(recent->actions().at(1)->text(), "&2 " + picture);
        recent->actions().at(1)->trigger(); // the picture: the study closes
        QCOMPARE(w.window->studySession(), nullptr);
        QCOMPARE(w.ws->pictureFileName(), picture);
        QCOMPARE(w.window->recentEntries(), QStringList({picture, m_folder}));

        emit recent->aboutToShow();
        recent->actions().at(1)->trigger(); // the folder: a study again
        QVERIFY(w.window->studySession());

        // An entry that is gone says so and leaves the list.
        QVERIFY(QFile::remove(picture));
        emit recent->aboutToShow();
        // After the folder was opened again the list is folder, picture, so index 1 is the removed
        // picture. The failure leaves the open study alone.
        recent->actions().at(1)->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors.last().second, picture + " is no longer there; it has been removed from the recent list.");
        QCOMPARE(w.window->recentEntries(), QStringList({m_folder}));
        QVERIFY(w.window->studySession());

        // Ten at most, the newest first, each once.
        for (int i = 0; i < 12; ++i) {
            const QString more = m_folder + QString("/c%1.bmp").arg(i);
            putShadedPicture(more, i);
            w.window->openImageFile(more);
        }
        // After the loop the list holds c11 down to c2, the folder and c0 and c1 having dropped
        // off. Opening c5 again moves it to the front; were it added a second time, c2 would be
        // pushed out and c3 would be last.
        w.window->openImageFile(m_folder + "/c5.bmp");
        const QStringList entries = w.window->recentEntries();
        QCOMPARE(entries.size(), MainWindow::RecentLimit);
        QCOMPARE(entries.first(), m_folder + "/c5.bmp");
        QCOMPARE(entries.count(m_folder + "/c5.bmp"), 1);
        QCOMPARE(entries.last(), m_folder + "/c2.bmp");
        emit recent->aboutToShow();
        // The tenth entry takes the digit 0, so that each of the ten has a single-key access.
        QCOMPARE(recent->actions().last()->text(), "&0 " + m_folder + "/c2.bmp");
    }

    void windowPlaceIsKept()
    {
        QRect closedAt;
        {
            // The inner block destroys the first window before the second is made, so the size can
            // come back just from what closing stored. It is read before close(), while the window
            // is still shown.
            WindowFixture w;
            w.window->resize(800, 600);
            w.window->move(60, 70);
            closedAt = w.window->geometry();
            w.window->close();
        }
        WindowFixture w;
        w.window->restoreWindowPlacement();
        QCOMPARE(w.window->geometry().size(), closedAt.size());
    }

    // A folder named on the command line or dropped on the window opens as a study.
    void commandLineAndDropOpenAStudy()
    {
        {
            WindowFixture w;
            // The argument is given as a file URL, which has to be understood as the local path.
            openPictureArgument(*w.window, QUrl::fromLocalFile(m_folder).toString());
            QVERIFY(w.prompts.errors.isEmpty());
            QVERIFY(w.window->studySession());
            QCOMPARE(w.ws->pictureFileName(), m_folder + "/b1.bmp");
        }
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(m_folder)});
        // The drop half checks how the data is classified: a folder, with a plain path and no URL
        // scheme.
        const DroppedFile dropped = droppedFile(&data);
        QCOMPARE(dropped.kind, DroppedFile::Kind::Folder);
        QCOMPARE(dropped.path, m_folder);
    }

    // Exit always quits. A count that cannot be written is said, with where it is instead: in the
    // recovery file, which Edit > Recover last count brings back, or nowhere.
    void exitThatCannotKeepTheCount_data()
    {
        QTest::addColumn<bool>("recoveryWritable");
        QTest::newRow("kept in the recovery file") << true;
        QTest::newRow("recovery file cannot be written") << false;
    }
    void exitThatCannotKeepTheCount()
    {
        QFETCH(bool, recoveryWritable);
        QTemporaryDir recoveryDir;
        // Nothing can be created under /proc, not even by root, so this path fails whoever runs
        // the tests.
        const QString recoveryFolder = recoveryWritable ? recoveryDir.path() : QString("/proc/spotra-none");
        {
            WindowFixture w(recoveryFolder);
            openThroughDialog(w, m_folder);
            for (int i = 0; i < 20; ++i)
                w.ws->addMarker(MarkerClass::G, i, i);
            auto *keeper = w.window->findChild<RecoveryKeeper *>("recoveryKeeper");
            // A first write is awaited before the close, which runs with writing made to fail. The
            // wait stands in both rows, so an attempt that fails under /proc has to be counted
            // too.
            QTRY_VERIFY(keeper->writeCount() > 0);
            const QString recovery = keeper->path();
            bool closed = false;
            runUnderWriteFailure(WriteFailure::WriteError, [&] { closed = w.window->close(); });
            // The window closes in spite of the failed write; the single message is what tells the
            // user where the count is.
            QVERIFY(closed);
            QVERIFY(!w.window->isVisible());
            QCOMPARE(w.prompts.errors.size(), 1);
            const QString message = w.prompts.errors.last().second;
            const QString cause = "The count of " + m_folder + "/b1.bmp cannot be kept in " + countFile("b1.bmp") +
                                  ": I/O error 27: File too large. ";
            if (recoveryWritable)
                QCOMPARE(message, cause + "The count is kept in the recovery file " + recovery +
                                      "; Edit > Recover last count brings it back.");
            else
                QVERIFY2(message.startsWith(cause + "Nor can it be kept in the recovery file " + recovery + ": ") &&
                             message.endsWith(". The count is lost."),
                         qPrintable(message));
            // The failed write must leave no partial count file, which a later start could take
            // for the picture's count.
            QVERIFY(!QFile::exists(countFile("b1.bmp")));
        }
        if (!recoveryWritable)
            return;
        // The first window is gone by now, but recoveryDir outlives the block, so this one finds
        // the file it left. Recovering brings back the picture as well as all 20 markers, without
        // opening the study first.
        WindowFixture again(recoveryFolder);
        again.action("recoverCountAction")->trigger();
        QVERIFY(again.prompts.errors.isEmpty());
        QCOMPARE(again.ws->pictureFileName(), m_folder + "/b1.bmp");
        QCOMPARE(again.ws->store().markerCount(), 20);
    }

    // Page Down past the last pictures that can be read stays where it was and says so once.
    void stepAtTheEndPastUnreadablePictures()
    {
        // The file keeps its name and the two letters a bitmap starts with, so it is listed in the
        // study and fails when it is read.
        putFileBytes(m_folder + "/b10.bmp", "BM and then nothing of a bitmap");
        WindowFixture w;
        openThroughDialog(w, m_folder);
        pressOnPicture(w, Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/B2.BMP");
        pressOnPicture(w, Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/B2.BMP");
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), QString("This is the last picture of the study"));
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.prompts.errors.last().second.startsWith("The picture " + m_folder + "/b10.bmp cannot be read and is passed over: "));
        QVERIFY(w.prompts.errors.last().second.endsWith("."));
        pressOnPicture(w, Qt::Key_PageDown);
        // The second try at the same picture adds no message: the count of errors is still 1.
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/B2.BMP");
    }

    // A summary the chosen folder cannot take names the file and the reason.
    void summaryExportFailureNamesFileAndReason()
    {
        WindowFixture w;
        openThroughDialog(w, m_folder);
        const QString locked = m_dir.filePath("locked");
        QVERIFY(QDir().mkpath(locked));
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        // A QTemporaryDir is open to its owner alone. Others need the right to enter it, or the
        // export would fail at this folder instead of at the locked one.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                        QFileDevice::ReadOther | QFileDevice::ExeOther));
        w.prompts.answer(locked + "/summary.csv");
        try {
            // Root is not held back by permission bits, so the export runs without those rights.
            // Where they cannot be given up the helper throws, and the test is skipped rather than
            // failed.
            runUnprivileged([&] { w.action("exportSummaryAction")->trigger(); });
        } catch (const std::exception &e) {
            QSKIP(e.what());
        }
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors.last().second, "File access denied: Permission denied.\nFile: " + locked + "/summary.csv");
    }
};

// Creates the QApplication and runs the slots in the order they are declared. The .moc file is
// included below because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(StudyWindowTest)
#include "study_window_test.moc"
