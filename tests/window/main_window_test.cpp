/*
 * Drives the program's main window as a user would and checks the texts, geometry, focus, dialogs
 * and picture data that come out. A typical case builds its own WindowFixture, queues an answer
 * for the coming file dialog in its prompts, triggers an action or sends a mouse or key event, and
 * then reads the window, the workspace w.ws and the recorded prompts. The answer has to be queued
 * before the trigger, because the dialog is asked for while the command runs. A slot ending in
 * _data supplies rows to the slot of the same name without that ending, which runs once per row.
 * The cases share one temporary folder, whose basic pictures are written before the first of them.
 */
#include "support/checks.h"
#include "codecs/codec_messages.h"
#include "files/file_messages.h"
#include "support/fixtures.h"
#include "support/grid_reference.h"
#include "support/saved_file_checks.h"
#include "core/app_error.h"
#include "support/window_fixture.h"
#include "window/about_dialog.h"
#include "window/app_title.h"
#include "window/error_box.h"
#include "window/keyboard_shortcuts_dialog.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/program_icon.h"
#include "window/propose_dialog.h"
#include "window/spin_edit.h"
#include "window/status_bar.h"
#include "window/tool_strip.h"
#include "window/translation.h"

#include <array>
#include <QAccessible>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace spotra;

namespace {

// Every item of every menu, and every menu of the bar, has one access key, and no two items of a
// menu share one, so that each can be chosen from the keyboard.
void checkAccessKeys(const WindowFixture &w)
{
    // Finds the character after a single "&". No key and two keys both come back as nullopt, so
    // the caller's one check refuses both. "&Open image" gives "o", and "Cut && &paste" gives "p".
    auto accessKey = [](const QString &text) -> std::optional<QChar> {
        std::optional<QChar> key;
        // Stopping one short of the end keeps text[i + 1] in range, also for an empty text. An "&"
        // as the last character therefore names no key.
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] == u'&') { // "&&" is a plain "&"
                // Steps over the second "&" too. Without this, "A&&B" would be read again from its
                // second "&" and report "b" as a key.
                ++i;
                continue;
            }
            if (key)
                return std::nullopt; // two keys in one caption
            // Folding the case makes "&S" and "&s" the same key, as they are on the keyboard.
            key = text[i + 1].toCaseFolded();
        }
        return key;
    };
    // Checks one list of actions against itself, so the same letter may serve in two different
    // menus. A failed QVERIFY2 returns from this lambda alone, and the caller then goes on with
    // the next menu.
    auto checkUnique = [&](const QList<QAction *> &actions, const QString &where) {
        // Maps a folded key to the text of the item that took it, so that a clash can name both
        // items.
        QMap<QChar, QString> taken;
        for (QAction *a : actions) {
            // A separator has no caption to choose, and a hidden item cannot be reached by key, so
            // neither needs one.
            if (a->isSeparator() || !a->isVisible())
                continue;
            const std::optional<QChar> key = accessKey(a->text());
            QVERIFY2(key, qPrintable(where + ": no access key in " + a->text()));
            // Every letter of "Export marker measurements..." is another item's key: it shares the
            // summary's, the other export to a table.
            const QStringList sharing{"Export marker meas&urements...", "Export study s&ummary..."};
            // When the key is still free, taken.value() gives an empty text, which is not in the
            // list, and the first half of the check below passes instead. Both texts must be in
            // the list, so a third item on "u" would still fail.
            const bool sharedOnPurpose = sharing.contains(a->text()) && sharing.contains(taken.value(*key));
            QVERIFY2(!taken.contains(*key) || sharedOnPurpose,
                     qPrintable(where + ": " + a->text() + " and " + taken.value(*key) + " share " + *key));
            // For the pair that shares its key this replaces the first text with the second. Both
            // are in the sharing list, so a later clash is judged the same way.
            taken.insert(*key, a->text());
        }
    };
    // The bar's own titles compete with one another for Alt plus a letter, so they are checked as
    // a list of their own before the menus.
    checkUnique(w.window->menuBar()->actions(), "menu bar");
    for (QAction *top : w.window->menuBar()->actions())
        if (QMenu *menu = top->menu())
            checkUnique(menu->actions(), menu->title());
}

// The texts of the window a user reads (menus, hints, labels, buttons, panels' titles and table
// headers, dialogs) that hold an English word: a word of three Latin letters or more other than a
// format's name or the program's.
QStringList englishTextsOf(const WindowFixture &w)
{
    // Cyrillic letters lie outside these ranges, so translated text does not match. One or two
    // Latin letters, such as the class letters, are let through.
    static const QRegularExpression word("[A-Za-z]{3,}");
    // The comparison with these is exact in case, hence both "JPEG" and "jpeg". A capitalised
    // "Jpeg" would count as an English word.
    static const QStringList names = {"Spotra", "JPEG", "PNG", "TIFF", "CSV", "Windows", "bmp", "jpg", "jpeg",
                                      "png", "tif", "tiff", "csv", "txt"};
    QStringList texts;
    // findChildren goes down the whole tree and does not ask whether a widget is visible, so
    // closed dialogs and panels count as well. Whatever is created on demand has to be opened
    // before this function is called.
    for (QAction *action : w.window->findChildren<QAction *>())
        texts << action->text() << action->toolTip() << action->statusTip();
    for (QLabel *label : w.window->findChildren<QLabel *>())
        texts << label->text();
    for (QAbstractButton *button : w.window->findChildren<QAbstractButton *>())
        texts << button->text() << button->toolTip();
    for (QDockWidget *dock : w.window->findChildren<QDockWidget *>())
        texts << dock->windowTitle();
    for (QDialog *dialog : w.window->findChildren<QDialog *>())
        texts << dialog->windowTitle();
    for (QComboBox *box : w.window->findChildren<QComboBox *>())
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
    // QSpinBox and QDoubleSpinBox are siblings, neither derived from the other, so each needs a
    // search of its own.
    for (QSpinBox *box : w.window->findChildren<QSpinBox *>())
        texts << box->prefix() << box->suffix() << box->toolTip();
    for (QDoubleSpinBox *box : w.window->findChildren<QDoubleSpinBox *>())
        texts << box->prefix() << box->suffix() << box->toolTip();
    // A table's QHeaderView is an item view as well, so the same headers can turn up more than
    // once; removeDuplicates() drops the repeats at the end.
    for (QAbstractItemView *table : w.window->findChildren<QAbstractItemView *>()) {
        // Just the headers are read. The cells stay out of the result, so a table whose cells need
        // translating has to be checked by the caller.
        const QAbstractItemModel *model = table->model();
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->headerData(row, Qt::Vertical).toString();
    }
    // File names (the recent pictures) are no words.
    static const QRegularExpression fileName("\\S*/\\S*");
    QStringList english;
    for (const QString &text : texts) {
        // remove() changes the string it is called on, so it works on a copy and the report keeps
        // the full text. In "Open /data/cells.bmp" the path goes and "Open" is left to be found.
        for (const QRegularExpressionMatch &m : word.globalMatch(QString(text).remove(fileName)))
            if (!names.contains(m.captured())) {
                english << text;
                // One English word is enough to report the text; going on would add the same text
                // once per word.
                break;
            }
    }
    english.removeDuplicates();
    return english;
}

// The rows of the Keyboard shortcuts dialog as it shows them: key, what it does.
QList<QPair<QString, QString>> shortcutRows(const WindowFixture &w)
{
    // Null as long as no such table exists. The loop then does not run and the list is empty, so a
    // caller looking for a row fails its check instead of crashing.
    auto *table = w.window->findChild<QTableWidget *>("keyboardShortcutsTable");
    QList<QPair<QString, QString>> rows;
    // item() gives null for a cell that was never filled, so each row needs an item in both
    // columns.
    for (int row = 0; table && row < table->rowCount(); ++row)
        rows.append({table->item(row, 0)->text(), table->item(row, 1)->text()});
    return rows;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. Helpers such as path() must
// stay out of that section, or they would be taken for tests.
class MainWindowTest : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object and deletes its folder with it. Files stay from one case to
    // the next, so a case that writes one needs a name that does not overwrite a picture another
    // case relies on.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test runs this slot before the others, and a failed check here keeps the cases from
    // running at all.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The size differs from the 625 x 385 of the start picture, so a look at the size tells
        // which of the two is loaded.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        // One pixel of a known, different colour in the corner, for the invert test: 255, 0, 0
        // must turn into 0, 255, 255 there.
        picture.setPixel(0, 0, qRgb(255, 0, 0));
        QVERIFY(picture.save(path("small.bmp"), "BMP"));
        // JPEG is lossy even at quality 95, so pixel values written here need not come back
        // exactly. The exact colour checks use the bitmap.
        QVERIFY(picture.save(path("small.jpg"), "JPEG", 95));
        // Plain text under a picture's name: choosing it works, and it is the reading that fails.
        QFile text(path("text.bmp"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The file is flushed and closed when text goes out of scope at the end of this slot,
        // before a case reads it.
        text.write("this is no picture\n");
    }

    // The rows fix the rule: drop the folder, cut at the first dot, keep the first character as it
    // is and lower the rest. "C:/bin/ABC.D.EXE" goes to "ABC.D.EXE", then "ABC", then "Abc".
    void titleRule_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::newRow("dotted upper case") << "C:/bin/ABC.D.EXE" << "Abc";
        QTest::newRow("plain") << "/usr/bin/Spotra" << "Spotra";
        // The first letter is kept and not raised, so a program file that starts in lower case has
        // a lower-case title.
        QTest::newRow("first kept, rest lowered") << "/opt/sPOTRA" << "spotra";
        QTest::newRow("single letter") << "/x/Q.exe" << "Q";
    }
    void titleRule()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QCOMPARE(applicationTitle(program), title);
    }

    // The rows agree with one comparison: a full stop is added when the last character sorts after
    // "." (0x2E). Letters, digits and "/" (0x2F) do; "!" (0x21), ")" (0x29), the space (0x20) and
    // "." itself do not.
    void errorBoxFullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "File not found" << "File not found.";
        QTest::newRow("digit") << "JPEG error #53" << "JPEG error #53.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("bang") << "Oops!" << "Oops!";
        QTest::newRow("bracket") << "(x)" << "(x)";
        QTest::newRow("space") << "x " << "x ";
        QTest::newRow("slash sorts after full stop") << "a/" << "a/.";
        // With no last character to compare, an empty message stays empty and does not become a
        // lone full stop.
        QTest::newRow("empty") << "" << "";
    }
    void errorBoxFullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
    }

    // Whatever a command throws ends up in the error box, with the title and the full-stop rule.
    void everyFailureReachesErrorBox_data()
    {
        // The number chooses the throw in the test's switch. Kind 3 has no case label there and is
        // served by the default branch.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("program error") << 0 << "Stream read error.";
        // The shown text is fixed for std::bad_alloc, whose own what() text depends on the
        // standard library.
        QTest::newRow("out of memory") << 1 << "Out of memory.";
        QTest::newRow("library error") << 2 << "vector too long.";
        QTest::newRow("message ending in a full stop") << 3 << "Disk full.";
        QTest::newRow("file named below") << 4 << "Stream read error.\nFile: /data/cells.bmp";
        // inFile() is given here too, but the message already holds the path, so no "File:" line
        // follows it. The row above shows the other outcome.
        QTest::newRow("file named in the message") << 5 << "Cannot open file /data/cells.bmp.";
    }
    void everyFailureReachesErrorBox()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        WindowFixture w;
        // The body does nothing but throw, so whatever reaches the prompts is the work of
        // runGuarded. An exception that got past it would end the test.
        w.window->runGuarded([&] {
            switch (kind) {
            case 0: throw CodecMessages::streamRead();
            case 1: throw std::bad_alloc();
            // Stands for exceptions raised by the standard library: what() supplies the text and
            // the full-stop rule completes it.
            case 2: throw std::length_error("vector too long");
            case 4: throw CodecMessages::streamRead().inFile("/data/cells.bmp");
            case 5: throw FileMessages::cannotOpenFile("/data/cells.bmp").inFile("/data/cells.bmp");
            default: throw AppError(QStringLiteral("Disk full."));
            }
        });
        // Exactly one entry, so that a failure reported twice is caught as well.
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors[0], qMakePair(WindowFixture::Title, shown));
    }

    // The box itself: the caption, an error icon, the text and one OK button.
    void errorBoxLooksAsItShould()
    {
        QWidget parent;
        bool seen = false;
        // errorBox() blocks in an event loop of its own until the box is closed, so the checks
        // must be queued before the call. The zero timer fires once that loop runs, with the box
        // on the screen.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // A failed QCOMPARE returns from the lambda at once. Without this guard the box would
            // stay open and the test would hang in errorBox(). After the key press below the box
            // is already hidden and the guard does nothing.
            const auto closeAnyway = qScopeGuard([box] { if (box->isVisible()) box->done(QMessageBox::Ok); });
            seen = true;
            QCOMPARE(box->windowTitle(), "Abc");
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->text(), "File not found.");
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().constFirst()), QMessageBox::Ok);
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The real QtPrompts is used here, since the fixture's prompts record an error instead of
        // showing a box.
        QtPrompts().errorBox(&parent, "Abc", "File not found.");
        // If the lambda never ran, or found no box, none of its later checks took place; this flag
        // keeps that from passing.
        QVERIFY(seen);
    }

    // Pins the layout as well as the state. The heights add up: tool strip 41, scroll area 393 and
    // status bar 19 make the 453 of the central widget. A change to one of them needs the others
    // changed with it.
    void startUpState()
    {
        WindowFixture w;
        MainWindow &f = *w.window;
        QCOMPARE(f.windowTitle(), "[Empty] - " + WindowFixture::Title);
        for (MarkerClass c : AllMarkerClasses)
            QCOMPARE(w.counter(c), QStringLiteral("0"));
        QVERIFY(w.counterField(0)->font().bold());
        QVERIFY(w.counterCaption(0)->font().bold());
        QVERIFY(!w.counterField(1)->font().bold());
        QVERIFY(!w.gridCheckBox()->isChecked());
        // With the grid switched off its spacing cannot be edited, though the box already holds
        // the value 50.
        QVERIFY(!w.gridSpacingLabel()->isEnabled());
        QVERIFY(!w.gridSpacingBox()->isEnabled());
        QCOMPARE(w.gridSpacingBox()->value(), 50);
        QCOMPARE(w.markerSizeBox()->value(), 20);
        QCOMPARE(w.ws->gridSpacing(), 50);
        QCOMPARE(w.ws->layers().base.size(), QSize(625, 385));
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 50));
        // The last pixel of a 625 x 385 picture, as both coordinates count from 0.
        QCOMPARE(w.ws->layers().basePixel(624, 384), qRgb(255, 255, 255));
        QVERIFY(!w.ws->layers().gridShown);
        QCOMPARE(f.centralWidget()->size(), QSize(634, 453));
        QCOMPARE(w.toolStrip()->height(), 41);
        QCOMPARE(w.statusBar()->height(), 19);
        QCOMPARE(w.scrollArea()->size(), QSize(634, 393));
        // What is left of the 634 pixels after three colour panels of 50 and a position panel of
        // 100: 634 - 250 = 384.
        QCOMPARE(w.statusBar()->panelWidth(StatusPanel::Hint), 384);
        QCOMPARE(w.counterField(2)->geometry(), QRect(200, 8, 41, 21));
        QCOMPARE(w.counterCaption(0)->text(), QStringLiteral("  R"));
        QCOMPARE(w.invertButton()->geometry(), QRect(584, 8, 41, 25));
        QCOMPARE(w.aboutDialog()->isVisible(), false);
    }

    // Assistive technology sees the five panels below the picture as the window's status bar.
    void statusBarIsAccessibleAsStatusBar()
    {
        WindowFixture w;
        // Null for a widget without an accessible interface, so it is checked before role() is
        // asked.
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.statusBar());
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::StatusBar);
    }

    // Tab runs from the picture through the marker size, Invert, the grid spacing and the grid
    // check box back to the picture (Tab in a number box moves on when nothing was typed in it).
    void tabOrder()
    {
        WindowFixture w;
        w.gridCheckBox()->click(); // enables the spacing box and gives the picture the focus
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        // The picture stands last although the walk starts from it: the fifth Tab has to close the
        // circle. The spacing box can be in the list because the click above enabled it; Tab
        // passes over disabled widgets.
        const QList<QWidget *> order = {w.markerSizeBox(), w.invertButton(), w.gridSpacingBox(), w.gridCheckBox(),
                                        w.scrollArea()};
        for (QWidget *expected : order) {
            // The key goes to whatever has the focus now and not to the widget expected, so the
            // test follows the real chain and fails at its first wrong step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            // A number box may leave the focus to the line edit inside it, so a descendant of the
            // expected widget counts too.
            QVERIFY2(focus == expected || expected->isAncestorOf(focus), qPrintable(expected->objectName()));
        }
    }

    void menusCarryCaptionsShortcutsAndHints()
    {
        WindowFixture w;
        MainWindow &f = *w.window;
        // One expected menu item. An empty shortcut means that the action must have none.
        struct Item {
            QAction *action;
            const char *caption, *shortcut, *hint;
        };
        // The hints here are the long halves, which go to the status tip. The short halves are
        // checked as tool tips in hintShortHalfIsToolTip.
        const Item items[] = {
            {w.action("openImageAction"), "&Open image", "Ctrl+O", "Open image file"},
            {w.action("openMaskAction"), "Open &mask bitmap", "", "Open mask bitmap"},
            {w.action("importMarkersAction"), "&Import markers from text", "Ctrl+I", "Import markers from a text file"},
            {w.action("saveImageAction"), "&Save image", "Ctrl+S", "Save image to a file"},
            {w.action("saveMaskAction"), "Save markers as a &bitmap", "",
             "Save an image with new markers on an empty (white) background"},
            {w.action("exportMarkersAction"), "&Export markers to text", "Ctrl+E", "Export markers to a text file"},
            {w.action("exitAction"), "E&xit", "", "Exit application"},
            {w.action("clearStaticMarkersAction"), "Clear s&tatic markers", "", "Clear all static markers"},
            {w.action("clearMarkersAction"), "Clear &dynamic markers", "", "Clear all dynamic markers"},
            {w.action("aboutAction"), "&About...", "", "Displays program information, version number, and copyright"},
        };
        for (const Item &i : items) {
            QCOMPARE(i.action->text(), QString::fromUtf8(i.caption));
            QCOMPARE(i.action->shortcut().toString(), QString::fromUtf8(i.shortcut));
            QCOMPARE(i.action->statusTip(), QString::fromUtf8(i.hint));
        }
        QCOMPARE(w.menu("fileMenu")->title(), "&File");
        QCOMPARE(w.menu("editMenu")->title(), "&Edit");
        QCOMPARE(w.menu("helpMenu")->title(), "&Help");
        // The study's group stands between the file commands and Exit, each group after a separator.
        // The regions' three commands follow the markers' ones; the exchange with other tools is a
        // group of its own between the study's and the comparison.
        const QList<QAction *> file = w.menu("fileMenu")->actions();
        // Places 0 to 8 hold the file commands with the regions at 6 to 8, 10 to 14 the study's
        // group, 16 to 18 the exchange, 20 the comparison and 22 Exit, with separators at 9, 15,
        // 19 and 21. A new item shifts all the places after it.
        QCOMPARE(file.size(), 23);
        QCOMPARE(file.mid(6, 3), QList<QAction *>({w.action("exportRegionsAction"), w.action("importRegionsAction"),
                                                   w.action("exportRegionCountsAction")}));
        QVERIFY(file.at(9)->isSeparator());
        QVERIFY(file.at(15)->isSeparator());
        QCOMPARE(file.mid(16, 3), QList<QAction *>({w.action("importMarkersFromAction"), w.action("exportMarkersAsAction"),
                                                    w.action("exportMeasurementsAction")}));
        QVERIFY(file.at(19)->isSeparator());
        QCOMPARE(file.at(20), w.action("compareAction"));
        QVERIFY(file.at(21)->isSeparator());
        QCOMPARE(file.at(22), w.action("exitAction"));

        // Highlighting an item shows its long hint in the hint panel.
        w.action("saveMaskAction")->showStatusText(&f);
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), "Save an image with new markers on an empty (white) background");
    }

    // Every item of every menu, and every menu of the bar, has one access key, and no two items of
    // a menu share one, so that each can be chosen from the keyboard.
    void everyMenuItemHasItsOwnAccessKey()
    {
        WindowFixture w;
        checkAccessKeys(w);
        // The texts that follow the history keep theirs.
        w.ws->addMarker(MarkerClass::R, 10, 10);
        // The space after "Undo" shows that a step's name follows it. The text was rebuilt by the
        // added marker, and the "&" has to survive that before the keys are checked again.
        QVERIFY(w.action("undoAction")->text().startsWith("&Undo "));
        checkAccessKeys(w);
    }

    // The window in the user's language: Russian under a Russian locale, the About box's
    // described text included, and English with the same content under any other; the version
    // is the build's in both.
    void windowSpeaksTheUsersLanguage_data()
    {
        // The columns hold the expected texts for one locale. Those named as a start are compared
        // with startsWith(), so the list of formats and the error's details may go on after them.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QString>("sizeLabel");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("about");
        QTest::addColumn<QString>("openTitle");
        QTest::addColumn<QString>("openFilterStart");
        QTest::addColumn<QString>("errorStart");
        // The "about" lines are compared exactly, so the spaces at their ends and the empty lines
        // between paragraphs count.
        QTest::newRow("ru_RU") << "ru_RU" << true << QStringList{"&Файл", "&Правка", "&Вид", "&Справка"}
                               << "Размер точки" << "[Пусто] - "
                               << QStringList{"Spotra, версия " SPOTRA_VERSION,
                                              "",
                                              "Левая кнопка мыши на картинке - установка новой ",
                                              "метки",
                                              "",
                                              "Правая кнопка мыши на свободном месте - стирание ",
                                              "последней метки",
                                              "",
                                              "Правая кнопка мыши на точке - стирание данной ",
                                              "метки",
                                              "",
                                              "Кроме того, метки можно «таскать» по картинке с ",
                                              "помощью мыши"}
                               << "Открыть изображение" << "Все файлы (*.*)|*.*|Все поддерживаемые форматы (*.jpg;"
                               << "Ошибка JPEG #";
        const QStringList english = {"Spotra " SPOTRA_VERSION,
                                     "",
                                     "Left mouse button on the picture - placing a new ",
                                     "marker",
                                     "",
                                     "Right mouse button on a free place - erasing the ",
                                     "last marker",
                                     "",
                                     "Right mouse button on a marker - erasing this ",
                                     "marker",
                                     "",
                                     "Besides, markers can be dragged about the picture ",
                                     "with the mouse"};
        const QStringList menus = {"&File", "&Edit", "&View", "&Help"};
        // German has no translation of its own and stands for the other languages: the window must
        // come up in English and translated() must be false.
        for (const char *locale : {"en_US", "de_DE"})
            QTest::newRow(locale) << locale << false << menus << "Point size" << "[Empty] - " << english << "Open image"
                                  << "All files (*.*)|*.*|All supported formats (*.jpg;" << "JPEG error #";
    }
    void windowSpeaksTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(bool, translated);
        QFETCH(QStringList, menus);
        QFETCH(QString, sizeLabel);
        QFETCH(QString, caption);
        QFETCH(QStringList, about);
        QFETCH(QString, openTitle);
        QFETCH(QString, openFilterStart);
        QFETCH(QString, errorStart);
        // Must come before the translation and the window are built, because QLocale() below reads
        // this default and the captions are looked up as widgets are made.
        QLocale::setDefault(QLocale(locale));
        // Runs also when a check fails and leaves the slot early; otherwise the cases that follow
        // would run under this row's locale. Declared first, it runs after the window and the
        // translation are gone.
        const auto backToC = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        // The braces matter: with round brackets the compiler would read this line as the
        // declaration of a function. The object is declared before the window and so outlives it.
        const ProgramTranslation translation{QLocale()};
        QCOMPARE(translation.translated(), translated);
        WindowFixture w;
        QStringList titles;
        for (QAction *top : w.window->menuBar()->actions())
            titles << top->text();
        QCOMPARE(titles, menus);
        QCOMPARE(w.toolStrip()->findChild<QLabel *>("markerSizeLabel")->text(), sizeLabel);
        QCOMPARE(w.window->windowTitle(), caption + WindowFixture::Title);
        QCOMPARE(AboutDialog::textLines(), about);
        // split() keeps empty parts, so the blank lines of the text box match the empty strings in
        // the list.
        QCOMPARE(w.aboutDialog()->findChild<QPlainTextEdit *>("aboutText")->toPlainText().split('\n'), about);
        checkAccessKeys(w);
        // Every menu item of a translated window is translated: no English word is left.
        if (translated) {
            // Stricter than englishTextsOf: no format names are excepted, so three Latin letters
            // in a row in a menu item of the translated window fail.
            for (QAction *top : w.window->menuBar()->actions())
                for (QAction *item : top->menu()->actions())
                    QVERIFY2(item->isSeparator() || !item->text().contains(QRegularExpression("[A-Za-z]{3}")),
                             qPrintable(item->text()));
        }

        // A file dialog and an error box speak the same language.
        const QString notJpeg = path(locale + ".jpg");
        // The locale in the name gives each row a file of its own. The ".jpg" ending with plain
        // text inside brings out the JPEG reader's error, whose start is translated.
        putFileBytes(notJpeg, "not a picture\n");
        w.prompts.answer(notJpeg);
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.dialogs.size(), 1);
        QCOMPARE(w.prompts.dialogs[0].title, openTitle);
        QVERIFY2(w.prompts.dialogs[0].filter.startsWith(openFilterStart), qPrintable(w.prompts.dialogs[0].filter));
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY2(w.prompts.errors[0].second.startsWith(errorStart), qPrintable(w.prompts.errors[0].second));

        // Nor is one left in the hints, the tool strip, the panels, their tables and the dialogs.
        if (translated) {
            w.prompts.answer(path("small.bmp"));
            w.action("openImageAction")->trigger();
            // Still the one error from the file above: opening the bitmap has added none.
            QCOMPARE(w.prompts.errors.size(), 1);
            // The panels and dialogs are opened first, so that what they create or fill in on
            // opening is among the texts gathered below.
            w.action("levelsAction")->trigger();
            w.action("proposeMarkersAction")->trigger();
            auto *proposals = w.window->findChild<ProposeDialog *>();
            QVERIFY(proposals);
            // The search goes on after the dialog opens, so the texts are read once it has
            // finished. The wait ends as soon as it does, and gives up after 120000 ms, two
            // minutes.
            QVERIFY(QTest::qWaitFor([proposals] { return !proposals->isSearching(); }, 120000));
            w.window->findChild<QDockWidget *>("comparisonPanel")->show();
            w.action("keyboardShortcutsAction")->trigger();
            static const QRegularExpression word("[A-Za-z]{3,}");
            // These meanings are table cells, which englishTextsOf does not read, so they get
            // their own check. The key column is left out, since key names are Latin in either
            // language.
            for (const auto &[keys, meaning] : shortcutRows(w))
                QVERIFY2(!meaning.contains(word), qPrintable(meaning));
            const QStringList english = englishTextsOf(w);
            QVERIFY2(english.isEmpty(), qPrintable(english.join(" / ")));
        }
    }

    // The short half of each hint ("short|long") is its action's tool tip.
    void hintShortHalfIsToolTip_data()
    {
        // The tips differ from the long hints: saveMaskAction has "Save mask" here, while its
        // status tip speaks of an image with new markers on an empty background.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tip");
        QTest::newRow("open image") << "openImageAction" << "Open image";
        QTest::newRow("open mask") << "openMaskAction" << "Open mask";
        QTest::newRow("import") << "importMarkersAction" << "Import markers";
        QTest::newRow("save image") << "saveImageAction" << "Save image";
        QTest::newRow("save mask") << "saveMaskAction" << "Save mask";
        QTest::newRow("export") << "exportMarkersAction" << "Export markers";
        QTest::newRow("exit") << "exitAction" << "Exit";
        QTest::newRow("clear static") << "clearStaticMarkersAction" << "Clear static markers";
        QTest::newRow("clear dynamic") << "clearMarkersAction" << "Clear dynamic markers";
        QTest::newRow("about") << "aboutAction" << "About";
    }
    void hintShortHalfIsToolTip()
    {
        QFETCH(QString, action);
        QFETCH(QString, tip);
        WindowFixture w;
        QCOMPARE(w.action(qPrintable(action))->toolTip(), tip);
    }

    void counterClickChoosesClass_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("onLabel");
        // Eight rows: the number field and the caption of each of the four counters must do the
        // same.
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("field %d", i) << i << false;
            QTest::addRow("label %d", i) << i << true;
        }
    }
    void counterClickChoosesClass()
    {
        QFETCH(int, index);
        QFETCH(bool, onLabel);
        WindowFixture w;
        // The two branches have different pointer types, so one is cast to their common base to
        // give the conditional a single type.
        QWidget *target = onLabel ? static_cast<QWidget *>(w.counterCaption(index)) : w.counterField(index);
        QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(classIndex(w.ws->store().currentClass()), index);
        // Goes over all four, so it also shows that the first counter, bold at the start, gives
        // that up when another one is chosen.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.counterField(i)->font().bold(), i == index);
            QCOMPARE(w.counterCaption(i)->font().bold(), i == index);
        }
    }

    void onlyLastChosenCounterIsBold()
    {
        WindowFixture w;
        QTest::mouseClick(w.counterField(2), Qt::LeftButton);
        QTest::mouseClick(w.counterCaption(3), Qt::LeftButton);
        QCOMPARE(w.ws->store().currentClass(), MarkerClass::K);
        // Covers two ways of staying bold by mistake: counter 0 was bold from the start and
        // counter 2 from the first click.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!w.counterField(i)->font().bold());
        QVERIFY(w.counterField(3)->font().bold());
    }

    void resizeWidensHintPanel()
    {
        WindowFixture w;
        MainWindow &f = *w.window;
        // Kept from before the resize, so the test can show that the extra width goes to the hint
        // panel and leaves this one as it was.
        const int last = w.statusBar()->panelWidth(StatusPanel::Position);
        f.resize(f.width() + 100, f.height());
        // 384 + 100 = 484. The layout may follow the resize only after some events, so the
        // comparison is retried until it holds or times out.
        QTRY_COMPARE(w.statusBar()->panelWidth(StatusPanel::Hint), 484);
        QCOMPARE(w.statusBar()->panelWidth(StatusPanel::Position), last);
        QCOMPARE(w.statusBar()->panelWidth(StatusPanel::Red), 50);
    }

    // The colour panels show a 16-bit sample whole: they grow from their 50 pixels as far as
    // the picture's largest value needs, once, so they keep still as values change; the position
    // panel keeps its 100 pixels and the hint panel gives the room. An 8-bit picture has them
    // back at 50.
    void readOutShowsSixteenBitValuesWhole()
    {
        // A face of the common widths, in which five digits do not fit 50 pixels.
        WindowFixture w(QString(), QFont(QStringLiteral("Liberation Sans")));
        QImage deep(40, 30, QImage::Format_Grayscale16);
        deep.fill(0);
        // scanLine() gives bytes; after the cast the index counts 16-bit samples, so this is the
        // pixel x = 5, y = 5. The next line sets its right neighbour to 63481, the largest value
        // in the picture.
        reinterpret_cast<quint16 *>(deep.scanLine(5))[5] = 1811;
        reinterpret_cast<quint16 *>(deep.scanLine(5))[6] = 63481;
        w.ws->openPicture(deep, QString());
        StatusBar *bar = w.statusBar();
        const StatusPanel colours[] = {StatusPanel::Red, StatusPanel::Green, StatusPanel::Blue};
        const char *names[] = {"redPanel", "greenPanel", "bluePanel"};
        // Moves twice, first to a point one pixel off, so that the second is a real move even if
        // the pointer already stood there. The events go to the top-level window, hence the
        // mapping from the view's coordinates.
        auto moveTo = [&](QPoint pixel) {
            QTest::mouseMove(w.window->windowHandle(), w.view()->mapTo(w.window.get(), pixel + QPoint(1, 1)));
            QTest::mouseMove(w.window->windowHandle(), w.view()->mapTo(w.window.get(), pixel));
        };
        // Checks one read-out. A label at least as wide as its size hint shows its text uncut, and
        // the hint panel must have exactly what the others leave.
        auto checkWhole = [&](const QString &value) {
            int colourWidths = 0;
            for (int i = 0; i < 3; ++i) {
                const QLabel *label = w.child<QLabel>(names[i]);
                // Picks the letter by place, so 1811 has to read "R: 1811", "G: 1811" and "B:
                // 1811": a grey sample fills all three panels.
                QCOMPARE(label->text(), QString(QLatin1Char("RGB"[i])) + ": " + value);
                QVERIFY2(label->width() >= label->sizeHint().width(),
                         qPrintable(QStringLiteral("%1 wide for %2").arg(label->width()).arg(label->sizeHint().width())));
                colourWidths += bar->panelWidth(colours[i]);
            }
            QCOMPARE(bar->panelWidth(StatusPanel::Position), 100);
            QCOMPARE(bar->panelWidth(StatusPanel::Hint), bar->width() - colourWidths - 100);
        };
        moveTo(QPoint(5, 5));
        checkWhole("1811");
        // Measured at the four-digit value, when the panel must already have its final width,
        // since that follows the picture's largest value and not the one under the pointer.
        const int grown = bar->panelWidth(StatusPanel::Red);
        QVERIFY(grown > 50);
        moveTo(QPoint(6, 5));
        checkWhole("63481");
        QCOMPARE(bar->panelWidth(StatusPanel::Red), grown);
        // A pixel left at 0 by the fill: the shortest read-out must not shrink the panels again.
        moveTo(QPoint(7, 5));
        checkWhole("0");
        QCOMPARE(bar->panelWidth(StatusPanel::Red), grown);

        // The 8-bit picture replaces the deep one in the same window, which shows that the grown
        // width is given back.
        QImage plain(40, 30, QImage::Format_RGB888);
        plain.fill(Qt::white);
        w.ws->openPicture(plain, QString());
        moveTo(QPoint(5, 5));
        checkWhole("255");
        QCOMPARE(bar->panelWidth(StatusPanel::Red), 50);
        // 250 is three colour panels of 50 and the position panel of 100.
        QCOMPARE(bar->panelWidth(StatusPanel::Hint), bar->width() - 250);
    }

    // A dock made wider narrows the status bar under the picture: the read-out panels stay,
    // and the hint panel gives the room.
    void readOutStaysWhenADockWidens()
    {
        WindowFixture w;
        auto *dock = w.window->findChild<QDockWidget *>("comparisonPanel");
        dock->show();
        // The dock gets its width when the layout has run. Read too early, it would give
        // resizeDocks() below a wrong starting point.
        QTRY_VERIFY(dock->width() > 0);
        QTest::qWait(20);
        w.window->resizeDocks({dock}, {dock->width() + 120}, Qt::Horizontal);
        StatusBar *bar = w.statusBar();
        // The right side is worked out anew at each retry, so the check holds for whatever width
        // the bar settles at.
        QTRY_COMPARE(bar->panelWidth(StatusPanel::Hint), bar->width() - 250);
        QCOMPARE(bar->panelWidth(StatusPanel::Red), 50);
        QCOMPARE(bar->panelWidth(StatusPanel::Position), 100);
        const QLabel *position = w.child<QLabel>("positionPanel");
        // QRect::right() is x + width - 1, so this says that the last panel ends exactly at the
        // bar's edge and is not pushed out of it.
        QCOMPARE(position->geometry().right(), bar->width() - 1);
        QVERIFY(position->isVisible());
    }

    void openPictureThroughDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("bitmap") << "small.bmp";
        QTest::newRow("jpeg") << "small.jpg";
    }
    void openPictureThroughDialog()
    {
        QFETCH(QString, name);
        WindowFixture w;
        MainWindow &f = *w.window;
        // A marker and the grid are set up first, so the checks below can tell what opening a
        // picture clears (the markers) from what it keeps (the grid being shown).
        w.ws->addMarker(MarkerClass::G, 5, 5);
        w.gridCheckBox()->click();
        w.prompts.answer(path(name));
        w.action("openImageAction")->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        QCOMPARE(w.prompts.dialogs.size(), 1);
        QCOMPARE(w.prompts.dialogs[0].title, "Open image");
        QCOMPARE(w.prompts.dialogs[0].chosenFilter, 1);
        QCOMPARE(f.windowTitle(), path(name) + " - " + WindowFixture::Title);
        QCOMPARE(w.ws->pictureFileName(), path(name));
        QCOMPARE(w.ws->layers().base.size(), QSize(40, 30));
        VERIFY_NO_PROBLEM(shownGridProblem(*w.ws, 50)); // the grid follows the new picture's size
        QCOMPARE(w.ws->store().markerCount(), 0);
        QCOMPARE(w.counter(MarkerClass::G), "0");
        QVERIFY(w.ws->layers().gridShown);
        // The view takes the picture's size, one screen pixel to each picture pixel.
        QCOMPARE(w.view()->size(), QSize(40, 30));
    }

    void cancelledOpenChangesNothing()
    {
        WindowFixture w;
        // Gives the window something to lose: the marker must still be there after the cancelled
        // dialog.
        w.ws->addMarker(MarkerClass::R, 5, 5);
        w.prompts.cancel();
        w.action("openImageAction")->trigger();
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
        QCOMPARE(w.ws->store().markerCount(), 1);
        QVERIFY(w.ws->pictureFileName().isEmpty());
    }

    void failedOpenShowsErrorBoxAndChangesNothing()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::B, 7, 9);
        w.prompts.answer(path("text.bmp"));
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.prompts.errors[0].first, WindowFixture::Title);
        QCOMPARE(w.prompts.errors[0].second,
                 "Bitmap image is not valid: the file does not start with BM.\nFile: " + path("text.bmp"));
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
        QVERIFY(w.ws->pictureFileName().isEmpty());
        // Title, file name, marker, counter and picture must all be as they were, so nothing may
        // be replaced before the new file has been read successfully.
        QCOMPARE(w.ws->store().markerCount(), 1);
        QCOMPARE(w.counter(MarkerClass::B), "1");
        QCOMPARE(w.ws->layers().base.size(), QSize(625, 385));

        // The program goes on: the next command works.
        w.prompts.answer(path("small.bmp"));
        w.action("openImageAction")->trigger();
        // The list of errors is not emptied between commands, so 1 means that the second open
        // added none.
        QCOMPARE(w.prompts.errors.size(), 1);
        QCOMPARE(w.ws->layers().base.size(), QSize(40, 30));
    }

    void missingFileMessageNamesThePath()
    {
        WindowFixture w;
        w.prompts.answer(path("nowhere.jpg"));
        w.action("openImageAction")->trigger();
        // The path stands inside this message, so no "File:" line follows. value(0) gives a pair
        // of empty texts when there was no error, so the comparison fails without a crash.
        QCOMPARE(w.prompts.errors.value(0).second, "Cannot open file " + path("nowhere.jpg") + ": No such file or directory.");
    }

    // A JPEG cut short opens, grey below where its data end, and the hint panel says why; the
    // next picture, whole, clears the word.
    void jpegCutShortSaysSoInTheHintPanel()
    {
        putFileBytes(path("cut-short.jpg"), fixtureBytes(QStringLiteral("truncated.jpg")));
        WindowFixture w;
        w.prompts.answer(path("cut-short.jpg"));
        w.action("openImageAction")->trigger();
        // A shortened JPEG counts as opened: the notice goes to the hint panel and no error box
        // appears.
        QCOMPARE(w.prompts.errors.size(), 0);
        QCOMPARE(w.ws->pictureFileName(), path("cut-short.jpg"));
        QCOMPARE(w.ws->layers().base.size(), QSize(61, 45));
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), "The file ends early: the lower part of the picture is missing");
        w.prompts.answer(path("small.jpg"));
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 0);
        QVERIFY(!w.statusBar()->text(StatusPanel::Hint).contains("ends early"));
    }

    // An error box says what went wrong in the reader's own words, after the program's message,
    // and names the file on a line below it.
    void errorBoxSaysWhyAndNamesTheFile_data()
    {
        // Each row gives the bytes to write, the name to write them under and the message without
        // its "File:" line, which the test adds itself.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Sixteen bytes that begin as a PNG and then stop, enough for the reader to be chosen but
        // not for a picture.
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
        // The two codes in the message are the file's first bytes: "h" is 0x68 and "e" is 0x65.
        QTest::newRow("text named .jpg") << QByteArray("hello\n") << "notes.jpg"
                                         << "JPEG error #53: Not a JPEG file: starts with 0x68 0x65.";
        // The signature decides the reader before the name does.
        QTest::newRow("PNG cut short, named .jpg") << png << "photo.jpg" << "PNG image is not valid: the file ends before the picture does.";
        QTest::newRow("empty .jpg") << QByteArray() << "empty.jpg" << "JPEG error #42: Empty input file.";
        QTest::newRow("JPEG cut after its start") << QByteArray("\xFF\xD8\xFF", 3) << "cut.jpg"
                                                  << "JPEG error #51: JPEG datastream contains no image.";
        QTest::newRow("text named .bmp") << QByteArray("hello, this is no bitmap\n") << "notes.bmp"
                                         << "Bitmap image is not valid: the file does not start with BM.";
        QTest::newRow("bitmap cut in its header") << QByteArray("BM\x10\x00", 4) << "cut.bmp"
                                                  << "Stream read error: the file ends inside its file header.";
        // The length is given because the literal holds zero bytes, at the first of which it would
        // otherwise end. Its last four bytes place the directory at offset 8, just where the file
        // stops.
        QByteArray tiff("II*\0\x08\0\0\0", 8);
        QTest::newRow("TIFF whose directory is missing") << tiff << "cells.tif"
                                                         << "TIFF image is not valid: the file ends before the picture does.";
        // A name that says PNG or TIFF, on a file that does not start as one, is read as JPEG.
        QTest::newRow("text named .png") << QByteArray("hello\n") << "notes.png"
                                         << "JPEG error #53: Not a JPEG file: starts with 0x68 0x65; the name says PNG, but "
                                            "the file does not start as one.";
        QTest::newRow("text named .tiff") << QByteArray("hello\n") << "notes.tiff"
                                          << "JPEG error #53: Not a JPEG file: starts with 0x68 0x65; the name says TIFF, but "
                                             "the file does not start as one.";
        // 222 bytes declaring 100000 x 100000 uncompressed 8-bit grey pixels in one strip.
        QByteArray huge("II*\0\x08\0\0\0", 8);
        // Writes the low byte first, the order that "II" announces. put32 does the same with the
        // two halves, so 100000 (0x186A0) becomes A0 86 01 00.
        const auto put16 = [&](int v) { huge.append(char(v & 0xFF)).append(char(v >> 8)); };
        const auto put32 = [&](quint32 v) { put16(int(v & 0xFFFF)), put16(int(v >> 16)); };
        // Each entry is tag, type and value, sorted by tag as TIFF demands. The strip starts at
        // 200 and is 22 bytes long, so it ends exactly at byte 222: the file is consistent in
        // itself and fails just for the size it declares.
        const QList<std::array<quint32, 3>> entries = {{256, 4, 100000}, {257, 4, 100000}, {258, 3, 8},  {259, 3, 1},
                                                       {262, 3, 1},      {273, 4, 200},    {277, 3, 1},  {278, 4, 100000},
                                                       {279, 4, 22}};
        put16(int(entries.size()));
        for (const auto &[tag, type, value] : entries) {
            // An entry takes 12 bytes: tag 2, type 2, count 4 and value 4. A 16-bit value can be
            // written as 32 bits here, because with the low byte first it lands in the first two
            // bytes of its field.
            put16(int(tag)), put16(int(type)), put32(1);
            put32(value);
        }
        // The offset of the next directory; 0 says that there is none.
        put32(0);
        // So far there are 8 bytes of header, 2 of count, 9 x 12 of entries and 4 of the offset,
        // 122 in all; 100 zero bytes bring the file to 222.
        huge.append(QByteArray(222 - huge.size(), '\0'));
        QTest::newRow("TIFF far too short for its size") << huge << "huge.tif"
            << "TIFF image is not valid: the file, of 222 bytes, is far too short for the 100000 x 100000 pixels it declares.";
    }
    void errorBoxSaysWhyAndNamesTheFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, message);
        putFileBytes(path(name), bytes);
        WindowFixture w;
        w.prompts.answer(path(name));
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        // None of these messages holds the path, so the file's name comes on a line of its own in
        // each row.
        QCOMPARE(w.prompts.errors[0].second, message + "\nFile: " + path(name));
    }

    void invertTwiceRestoresAndFocusesScrollView()
    {
        WindowFixture w;
        w.prompts.answer(path("small.bmp"));
        w.action("openImageAction")->trigger();
        // copy() makes an image with its own pixels, so inverting the base cannot change the one
        // kept for the comparison.
        const QImage before = w.ws->layers().base.copy();
        // Takes the focus away from the picture, or the focus check after the click would prove
        // nothing.
        w.counterField(1)->setFocus();
        QTest::mouseClick(w.invertButton(), Qt::LeftButton);
        QCOMPARE(w.ws->layers().basePixel(0, 0), qRgb(0, 255, 255)); // red became cyan
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
        QTest::mouseClick(w.invertButton(), Qt::LeftButton);
        // Each channel goes from v to 255 - v and back again, so two clicks must restore the
        // picture bit for bit.
        QCOMPARE(w.ws->layers().base, before);
    }

    void invertOfStartPictureGivesBlack()
    {
        WindowFixture w;
        w.invertButton()->click();
        QCOMPARE(w.ws->layers().basePixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(w.ws->layers().basePixel(624, 384), qRgb(0, 0, 0));
        // Grabs what the view really paints, so an inverted base that was not redrawn would be
        // noticed.
        QCOMPARE(w.view()->grab().toImage().pixel(300, 200), qRgb(0, 0, 0));
    }

    void clearCommands()
    {
        WindowFixture w;
        QImage mask(10, 10, QImage::Format_RGB32);
        mask.fill(Qt::black);
        // The mask covers 10 x 10 pixels in the corner and the marker stands at 50, 50, so the
        // pixel 5, 5 tells about the static layer alone.
        w.ws->layMask(mask);
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.action("clearMarkersAction")->trigger();
        QCOMPARE(w.ws->store().markerCount(), 0);
        // Still black: clearing the dynamic markers leaves the static ones alone. The second
        // command then turns the pixel white, the empty state of that layer.
        QCOMPARE(w.ws->layers().staticPixel(5, 5), qRgb(0, 0, 0));
        w.action("clearStaticMarkersAction")->trigger();
        QCOMPARE(w.ws->layers().staticPixel(5, 5), qRgb(255, 255, 255));
    }

    void aboutBoxIsModalWithItsLines()
    {
        WindowFixture w;
        bool seen = false;
        // Triggering the action blocks until the box is closed, so the checks are queued first, as
        // for the error box above, with the same guard against a box left open by a failed check.
        QTimer::singleShot(0, [&] {
            AboutDialog *box = w.aboutDialog();
            const auto closeAnyway = qScopeGuard([box] { if (box->isVisible()) box->done(QDialog::Rejected); });
            seen = box->isVisible() && box->isModal();
            QCOMPARE(box->windowTitle(), "About");
            QCOMPARE(box->findChild<QPlainTextEdit *>("aboutText")->toPlainText().split('\n'), AboutDialog::textLines());
            QCOMPARE(AboutDialog::textLines().size(), 13);
            QCOMPARE(AboutDialog::textLines()[0], "Spotra " SPOTRA_VERSION);
            QCOMPARE(box->focusWidget(), static_cast<QWidget *>(box->findChild<QPushButton *>("okButton")));
            // Closes the box as a user would. The line before has shown that the OK button has the
            // focus, so Return reaches it without a click.
            QTest::keyClick(box->findChild<QPushButton *>("okButton"), Qt::Key_Return);
        });
        w.action("aboutAction")->trigger();
        QVERIFY(seen);
        QVERIFY(!w.aboutDialog()->isVisible());
    }

    // Help > Keyboard shortcuts, above About, lists every key: each action with a shortcut by
    // its text, each menu by its access key, and the keys that are no actions. It reads the
    // actions as they are when it shows, so a key changed later shows too.
    void keyboardShortcutsListEveryKey()
    {
        WindowFixture w;
        QAction *item = w.action("keyboardShortcutsAction");
        QCOMPARE(w.menu("helpMenu")->actions(), (QList<QAction *>{item, w.action("aboutAction")}));
        QCOMPARE(item->text(), "&Keyboard shortcuts");
        QCOMPARE(item->toolTip(), "Keyboard shortcuts");
        QCOMPARE(item->statusTip(), "List every key of the window and what it does");
        // This dialog does not block: trigger() returns with it open, so it can be examined
        // directly and no timer is needed.
        item->trigger();
        auto *dialog = w.window->findChild<KeyboardShortcutsDialog *>("keyboardShortcutsDialog");
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), "Keyboard shortcuts");

        // Compares the table with the window's actions as they are at the moment of the call,
        // which lets it run again after the keys have changed.
        auto checkListed = [&] {
            const QList<QPair<QString, QString>> rows = shortcutRows(w);
            // One row can hold several keys, such as "Ctrl+Shift+Z, Ctrl+Y", so the cell is split
            // before the search. An empty meaning accepts whatever text stands beside the key.
            auto listed = [&](const QString &keys, const QString &meaning) {
                for (const auto &[k, m] : rows)
                    if (k.split(", ").contains(keys) && (meaning.isEmpty() || m == meaning))
                        return true;
                return false;
            };
            int actions = 0;
            for (QAction *action : w.window->findChildren<QAction *>()) {
                for (const QKeySequence &keys : action->shortcuts()) {
                    ++actions;
                    // The table shows captions without their "&", so it is taken out before
                    // comparing.
                    const QString text = QString(action->text()).remove('&');
                    QVERIFY2(listed(keys.toString(QKeySequence::NativeText), text), qPrintable(text));
                }
            }
            // Keeps the loop from passing with few or no shortcuts found; the count goes up once
            // per key, so an action with two keys counts twice.
            QVERIFY(actions >= 16);
            // mnemonic() turns "&File" into Alt+F, the key that the table has to list for the
            // menu.
            for (QAction *top : w.window->menuBar()->actions())
                QVERIFY2(listed(QKeySequence::mnemonic(top->text()).toString(QKeySequence::NativeText), {}),
                         qPrintable(top->text()));
            QVERIFY(listed("1", "Choose class R, G, B, K for new markers, in this order (with the picture focused)"));
            QVERIFY(listed("4", {}));
            QVERIFY(listed("K", "Give the marker under the pointer that class (with the picture focused)"));
        };
        checkListed();
        // A failed check inside the lambda returns from the lambda alone, so the slot has to ask
        // and leave by itself.
        if (QTest::currentTestFailed())
            return;
        const QList<QPair<QString, QString>> rows = shortcutRows(w);
        QVERIFY(rows.contains(qMakePair(QString("Ctrl+O"), QString("Open image"))));
        QVERIFY(rows.contains(qMakePair(QString("Ctrl+Shift+Z, Ctrl+Y"), QString("Redo"))));
        QVERIFY(rows.contains(qMakePair(QString("Alt+F"), QString("Open the File menu (in it, the underlined letter of "
                                                                   "an item chooses the item)"))));

        // This action had no shortcut, so a row for Ctrl+Shift+D can appear only if the table is
        // filled anew when the dialog is shown again.
        w.action("clearMarkersAction")->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        w.ws->addMarker(MarkerClass::R, 10, 10); // Undo now reads "Undo add marker"
        item->trigger();
        QVERIFY(shortcutRows(w).contains(qMakePair(QString("Ctrl+Shift+D"), QString("Clear dynamic markers"))));
        QVERIFY(shortcutRows(w).contains(qMakePair(QString("Ctrl+Z"), QString("Undo add marker"))));
        checkListed();
        QTest::mouseClick(dialog->findChild<QPushButton *>("keyboardShortcutsCloseButton"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    void iconShowsOneMarkerOfEachClass()
    {
        const QImage icon = programIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(32, 32));
        // The centres of the four 16 x 16 quarters, in the order of classIndex: the first class at
        // the top left, K at the bottom right.
        const QPoint centres[] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
        for (MarkerClass c : AllMarkerClasses)
            QCOMPARE(icon.pixel(centres[classIndex(c)]), classColor(c));
        // The corner is fully transparent, so the icon has no background of its own.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    }

    void exitClosesWindowWithoutQuestion()
    {
        WindowFixture w;
        // The marker is unsaved work, and even so closing must ask nothing.
        w.ws->addMarker(MarkerClass::R, 1, 1);
        w.action("exitAction")->trigger();
        QVERIFY(!w.window->isVisible());
        QVERIFY(w.prompts.messages.isEmpty());
    }
};

// Supplies main() with the application object that the widgets need. The .moc file has to be
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
