/*
 * Checks the commands that read and write pictures, marker texts and masks, together with the
 * dialogs that choose their files. Some tests hand a dialog state to runRealDialog, which opens
 * the Qt dialog and lets a callback work its widgets by object name; what was chosen comes back in
 * the state. The others queue answers in the fixture's prompts, trigger an action or a shortcut,
 * and then look at the recorded dialogs, messages and errors, the bytes on disk and the workspace.
 * An answer has to be queued before the action that uses it. The tests share one temporary folder,
 * filled in part before the first of them, so a file written by one is still there for the next.
 */
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/file_filters.h"
#include "window/picture_preview.h"
#include "window/picture_view.h"
#include "window/status_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDataStream>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace spotra;

// The rows of saveEntryGivesTheExtension carry lists of this type in a test data column, and a
// column's type has to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(spotra::FileDialogFilter)

namespace {
// Description and patterns alternate between the bars, so the entries count from 0: bitmap 0, jpg
// 1, jpeg 2, PNG 3, TIFF 4. The tests below choose entries of the save dialog by these numbers, so
// a new entry in the middle shifts their rows as well.
const QString SaveImageFilter =
    "Windows Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|"
    "PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
// Entries count from 0 here too: every file 0, all supported formats 1, jpg 2, jpeg 3, bitmaps 4,
// PNG 5, TIFF 6. The bitmaps stand at 4 in this dialog but at 0 in the save dialog, so an index
// must not be carried from one to the other.
const QString OpenImageFilter =
    "All files (*.*)|*.*|All supported formats (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff)|*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "PNG image (*.png)|*.png|TIFF image (*.tif *.tiff)|*.tif;*.tiff";
// The window's file dialog of this name, as the data rows name them.
MainWindow::FileDialog fileDialogNamed(const QString &name)
{
    using Dialog = MainWindow::FileDialog;
    const QMap<QString, Dialog> dialogs = {{"OpenImage", Dialog::OpenImage}, {"SaveImage", Dialog::SaveImage},
                                           {"ImportMarkers", Dialog::ImportMarkers}, {"ExportMarkers", Dialog::ExportMarkers}};
    // A name missing from the map gives the enumerator with value 0 and no failure, so a data row
    // that names another dialog needs its entry in the map first.
    return dialogs.value(name);
}

// Runs the real file dialog for the state while `user` works it; returns what the dialog returned.
bool runRealDialog(FileDialogState &state, const std::function<void(QFileDialog &)> &user)
{
    // The prompts that open real dialogs, in place of the fixture's recorded ones. Only the state
    // passes between this run and the caller's window, so a caller that wants to see the choice
    // kept must pass a reference to the window's own state.
    QtPrompts prompts;
    bool reached = false;
    // runFileDialog blocks until the dialog closes, so the work on the dialog has to be queued
    // before that call. The timer fires inside the dialog's own event loop, when the dialog is the
    // active modal widget; if something else is there, reached stays false.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        reached = true;
        // A failed QVERIFY or QCOMPARE returns from the callback and leaves the dialog open, and
        // runFileDialog would then wait without end. The guard rejects a dialog still visible on
        // every way out, which is also how callbacks that only look at the dialog get it closed.
        const auto closeAnyway = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        // Typing a name replaces the list's selection only while the name box has the focus.
        dialog->activateWindow();
        // The macro returns from the lambda only, not from runRealDialog: the failure is recorded,
        // the guard closes the dialog and the caller goes on with a result of false.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        user(*dialog);
    });
    const bool accepted = prompts.runFileDialog(nullptr, state);
    if (!reached)
        qWarning("the file dialog did not open");
    // False means either that no dialog came up or that it was cancelled; the warning above tells
    // the two apart in the log.
    return reached && accepted;
}

// The names the dialog's file list shows.
QStringList listedNames(QFileDialog &dialog)
{
    // This is the object name Qt gives the list inside its own file dialog, so the lookup works
    // only with the widget dialog, not with a native one. Without the view the loop does not run
    // and the result is an empty list.
    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    // The model holds more of the file system than one folder; the view's root index is the folder
    // on show, so rows are counted and read beneath it.
    for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    // Plain string order puts capitals before small letters, so "UPPER.BMP" comes before
    // "lower.bmp". The expected lists in the data rows must be written in that order.
    names.sort();
    return names;
}

// Works the dialog as a user ending with Return would. The key press can open a further box, such
// as the question before replacing a file, and then it does not return until that box is closed;
// whoever answers the box must be queued beforehand.
void typeNameAndAccept(QFileDialog &dialog, const QString &name)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setFocus();
    edit->setText(name); // typed keys would open the name completer, which the test cannot drive
    QTest::keyClick(edit, Qt::Key_Return);
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. The register starts
// with all bits set and is inverted at the end, as the PNG format requires.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The byte enters at the low end and the register shifts right. The expression 0u - (crc &
        // 1u) turns the lowest bit into a mask: a 1 gives 0xFFFFFFFF, so the polynomial is mixed
        // in, and a 0 gives 0, so the step is a plain shift.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds length, type, data and checksum in the order PNG sets. The length counts the data alone
// while the checksum covers type and data: the 13 header bytes below give a length of 13, a
// checksum over 17 bytes and a chunk of 25.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    // QDataStream writes integers with the high byte first unless told otherwise, which is the
    // byte order PNG wants.
    QDataStream out(&chunk, QIODevice::WriteOnly);
    const QByteArray body = type + data;
    out << quint32(data.size());
    // Streaming the QByteArray with << would put a length of its own in front of the bytes;
    // writeRawData adds nothing.
    out.writeRawData(body.constData(), int(body.size()));
    out << crc32Of(body);
    return chunk;
}

// A short PNG whose header claims width x height (with a valid checksum) and whose data end early.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // The five single bytes are bit depth 8, colour type 2 (RGB), and the standard compression,
    // filter and no interlacing. At 60000 x 60000 such a header asks for 3.6 thousand million
    // pixels, over 10 GB at three bytes each, from a file of less than a hundred bytes.
    out << width << height << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", QByteArray(20, '\0'));
}

} // namespace

// The File menu's commands as a user drives them: shortcuts, dialogs, messages.
class FileCommandsTest : public QObject {
    Q_OBJECT
private:
    // One folder for the whole run. The listing subfolder is compared name by name, so no test may
    // create or remove a file in it; the dialog tests accept names there but only the state
    // receives them, and nothing is written.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A small grey bitmap at name in the temporary folder, its folder made if need be.
    bool putGreyPicture(const QString &name) const
    {
        // The folder is made before the save because QImage does not create one, and && keeps that
        // order: when the folder cannot be made the save is not tried and the result is false.
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        return QDir().mkpath(QFileInfo(path(name)).path()) && picture.save(path(name), "BMP");
    }

    // The mask commands show a title and a filter of their own, and afterwards the two picture
    // dialogs must have theirs back. The mask tests call this after a finished, a refused, a
    // cancelled and a failed command, since each leaves by a different way.
    static void checkPictureDialogsRestored(const WindowFixture &w)
    {
        QCOMPARE(w.dialog(MainWindow::FileDialog::SaveImage).title, "Save image");
        QCOMPARE(filterText(w.dialog(MainWindow::FileDialog::SaveImage).filters), SaveImageFilter);
        QCOMPARE(w.dialog(MainWindow::FileDialog::OpenImage).title, "Open image");
        QCOMPARE(filterText(w.dialog(MainWindow::FileDialog::OpenImage).filters), OpenImageFilter);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkdir("listing"));
        // The names matter here, not the contents: capitals and small letters, a name without a
        // dot, a type no picture entry matches, and TIFF under both its extensions. One byte is
        // not a readable picture, so these files cannot serve a test that opens them.
        for (const char *name : {"listing/plain", "listing/UPPER.BMP", "listing/lower.bmp", "listing/notes.txt",
                                 "listing/scan.tif", "listing/scan2.TIFF"})
            putFileBytes(path(name), "x");
    }

    // "*.*" means every file, as it does on the platform the filters come from, also one without
    // a dot in its name; patterns ignore case. (The dialog lists the file it proposes whatever the
    // entry.)
    void dialogFiltersListTheirFiles_data()
    {
        QTest::addColumn<int>("chosenFilter");
        QTest::addColumn<QStringList>("listed");
        // Each row proposes a file that its own entry matches. With lower.bmp proposed in the TIFF
        // row, the dialog would list it beside the two TIFF names and the comparison would fail.
        QTest::addColumn<QString>("proposed");
        QTest::newRow("All files") << 0 << QStringList{"UPPER.BMP", "lower.bmp", "notes.txt", "plain", "scan.tif", "scan2.TIFF"}
                                   << "lower.bmp";
        QTest::newRow("Bitmaps") << 4 << QStringList{"UPPER.BMP", "lower.bmp"} << "lower.bmp";
        QTest::newRow("TIFF") << 6 << QStringList{"scan.tif", "scan2.TIFF"} << "scan.tif";
    }
    void dialogFiltersListTheirFiles()
    {
        QFETCH(int, chosenFilter);
        QFETCH(QStringList, listed);
        QFETCH(QString, proposed);
        WindowFixture w;
        // A copy, so the entry and the name set here do not reach the window's own dialog.
        FileDialogState state = w.dialog(MainWindow::FileDialog::OpenImage);
        state.chosenFilter = chosenFilter;
        state.fileName = path("listing/" + proposed);
        runRealDialog(state, [&](QFileDialog &dialog) {
            QCOMPARE(dialog.windowTitle(), "Open image");
            // The dialog reads the folder in the background, so the list may be empty or half
            // filled at first; the comparison is repeated until it holds or the time runs out.
            QTRY_COMPARE(listedNames(dialog), listed);
        });
    }

    // The filter entry chosen in a dialog is the one it opens with next time.
    void dialogRemembersChosenFilter()
    {
        WindowFixture w;
        // A reference, unlike the copy in the test above: the first run must leave its entry and
        // name in the same state that the second run opens with.
        FileDialogState &state = w.dialog(MainWindow::FileDialog::OpenImage);
        QCOMPARE(state.chosenFilter, 1);
        const bool accepted = runRealDialog(state, [&](QFileDialog &dialog) {
            auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            QCOMPARE(types->currentText(), "All supported formats (*.jpg;*.jpeg;*.bmp;*.png;*.tif;*.tiff)");
            types->setFocus();
            // Two steps down from entry 1, all supported formats, pass entry 2 (*.jpg) and stop at
            // entry 3 (*.jpeg), the index expected once the dialog is accepted.
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentText(), "JPEG Image File (*.jpeg)");
            typeNameAndAccept(dialog, path("listing/lower.bmp"));
        });
        QVERIFY(accepted);
        QCOMPARE(state.fileName, path("listing/lower.bmp"));
        QCOMPARE(state.chosenFilter, 3);
        // This run only looks. Nothing accepts the dialog, the guard in runRealDialog cancels it,
        // and the result is not used. The name box shows the remembered file without its folder.
        runRealDialog(state, [](QFileDialog &dialog) {
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText(),
                     "JPEG Image File (*.jpeg)");
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), "lower.bmp");
        });
    }

    // The default extension completes a name typed without one. An open dialog gives an existing
    // file its own name, so a file without extension can be opened.
    void dialogDefaultExtension_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("import, existing file without extension") << "ImportMarkers" << "plain" << "plain";
        // No file in listing is called fresh, so nothing on disk can stand for the typed name and
        // the extension is added. The open dialogs accept a name that does not exist; finding out
        // that the file is missing is left to the command.
        QTest::newRow("import, new name") << "ImportMarkers" << "fresh" << "fresh.txt";
        QTest::newRow("import, name with extension") << "ImportMarkers" << "notes.txt" << "notes.txt";
        // The file plain exists, yet the export dialog still makes plain.txt of it, where the
        // import row above keeps plain.
        QTest::newRow("export, existing file without extension") << "ExportMarkers" << "plain" << "plain.txt";
        QTest::newRow("export, new name") << "ExportMarkers" << "count" << "count.txt";
        QTest::newRow("open image: no default extension") << "OpenImage" << "fresh" << "fresh";
    }
    void dialogDefaultExtension()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        WindowFixture w;
        FileDialogState &state = w.dialog(fileDialogNamed(dialog));
        // The remembered name sets the folder the dialog opens in, so the bare name typed next
        // resolves inside listing.
        state.fileName = path("listing/notes.txt");
        QVERIFY(runRealDialog(state, [&](QFileDialog &d) { typeNameAndAccept(d, typed); }));
        QCOMPARE(state.fileName, path("listing/" + chosen));
    }

    // A save dialog completes a bare name with the chosen entry's extension, whatever the entries
    // are; a pattern that names no single extension leaves the dialog's default.
    void saveEntryGivesTheExtension_data()
    {
        QTest::addColumn<QList<FileDialogFilter>>("filters");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("extension");
        const QList<FileDialogFilter> pictures = pictureSaveFilter();
        QTest::newRow("bitmap") << pictures << 0 << "bmp";
        QTest::newRow("jpg") << pictures << 1 << "jpg";
        QTest::newRow("jpeg") << pictures << 2 << "jpeg";
        QTest::newRow("png") << pictures << 3 << "png";
        QTest::newRow("tif") << pictures << 4 << "tif";
        QTest::newRow("every file") << textFilter() << 1 << "dflt";
        QTest::newRow("two patterns: the first") << QList<FileDialogFilter>{{"Pictures", {"*.jpg", "*.bmp"}}} << 0 << "jpg";
        QTest::newRow("TIFF by both names") << QList<FileDialogFilter>{{"TIFF image", {"*.tif", "*.tiff"}}} << 0 << "tif";
        // The first pattern alone decides: it stands for every file and names no extension, so the
        // default is used although *.txt comes after it.
        QTest::newRow("every file first") << QList<FileDialogFilter>{{"Some", {"*.*", "*.txt"}}} << 0 << "dflt";
        QTest::newRow("wildcard in extension") << QList<FileDialogFilter>{{"Some", {"*.j*"}}} << 0 << "dflt";
        QTest::newRow("no patterns") << QList<FileDialogFilter>{{"Nothing", {}}} << 0 << "dflt";
        // The save filter has entries 0 to 4, so 5 and -1 are the nearest indices outside it. Both
        // must fall back to the default without reading past the list.
        QTest::newRow("entry past the list") << pictures << 5 << "dflt";
        QTest::newRow("entry before the list") << pictures << -1 << "dflt";
    }
    void saveEntryGivesTheExtension()
    {
        QFETCH(QList<FileDialogFilter>, filters);
        QFETCH(int, entry);
        QFETCH(QString, extension);
        const FileDialogState save{.kind = FileDialogState::Kind::Save, .title = "t", .filters = filters,
                                   .chosenFilter = entry, .defaultExt = "dflt"};
        QCOMPARE(completionExtension(save), extension);
        // The same entry and filters with only the kind changed, so the difference in the result
        // can come from nothing else.
        FileDialogState open = save;
        open.kind = FileDialogState::Kind::Open;
        QCOMPARE(completionExtension(open), "dflt"); // an open dialog names no new file
    }

    // The real dialog: the JPEG entry chosen and a bare name typed gives name.jpg.
    void realSaveDialogCompletesWithChosenEntry()
    {
        WindowFixture w;
        FileDialogState &state = w.dialog(MainWindow::FileDialog::SaveImage);
        state.fileName = path("listing/notes.txt");
        QVERIFY(runRealDialog(state, [&](QFileDialog &dialog) {
            auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            types->setFocus();
            // The save dialog starts at entry 0, the bitmaps, so one step down reaches the jpg
            // entry. The remembered notes.txt gives only the folder here.
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentText(), "JPEG Image File (*.jpg)");
            typeNameAndAccept(dialog, "fresh");
        }));
        QCOMPARE(state.fileName, path("listing/fresh.jpg"));
        QCOMPARE(state.chosenFilter, 1);
    }

    // The TIFF entry of the save dialog lists both names and completes a bare name with ".tif".
    void realSaveDialogTiffEntry()
    {
        WindowFixture w;
        FileDialogState &state = w.dialog(MainWindow::FileDialog::SaveImage);
        state.fileName = path("listing/scan.tif");
        state.chosenFilter = 4;
        QVERIFY(runRealDialog(state, [&](QFileDialog &dialog) {
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->currentText(),
                     "TIFF image (*.tif *.tiff)");
            QTRY_COMPARE(listedNames(dialog), (QStringList{"scan.tif", "scan2.TIFF"}));
            typeNameAndAccept(dialog, "fresh");
        }));
        QCOMPARE(state.fileName, path("listing/fresh.tif"));
    }

    // A file type is named alike in every dialog that lists it; only the bitmap keeps the two
    // names its dialogs have always given it.
    void oneTypeOneNameInEveryDialog()
    {
        WindowFixture w;
        using Dialog = MainWindow::FileDialog;
        // The joined patterns are the key, so two entries count as one file type only when they
        // list the same patterns in the same order.
        QMap<QString, QString> names; // patterns -> description
        for (Dialog d : {Dialog::OpenImage, Dialog::SaveImage, Dialog::ImportMarkers, Dialog::ExportMarkers,
                         Dialog::ExportStudySummary, Dialog::CompareMarkers, Dialog::ExportComparison}) {
            for (const FileDialogFilter &entry : w.dialog(d).filters) {
                const QString patterns = entry.patterns.join(';');
                // TIFF has two patterns and so one semicolon, while the entry for all supported
                // formats has six patterns and five. The limit of 2 lets the first through and
                // skips the second.
                if (patterns == "*.bmp" || patterns.count(';') > 2) // the bitmap; "All supported formats"
                    continue;
                // At the first sight of a type the fallback is the entry's own text, so the
                // comparison holds and the text is recorded below; later dialogs are compared with
                // what was recorded.
                QVERIFY2(names.value(patterns, entry.shown()) == entry.shown(),
                         qPrintable(entry.shown() + " / " + names.value(patterns)));
                names.insert(patterns, entry.shown());
            }
        }
        // These look-ups also prove that the loop met the three types at all. Had no dialog listed
        // them, the comparisons inside would have passed without checking anything.
        QCOMPARE(names.value("*.tif;*.tiff"), "TIFF image (*.tif *.tiff)");
        QCOMPARE(names.value("*.png"), "PNG image (*.png)");
        QCOMPARE(names.value("*.csv"), "CSV files (*.csv)");
    }

    // A dialog not used yet starts in the open picture's folder (the study's while one is open),
    // with no name; once a name is chosen in it, it proposes that name, wherever the picture is.
    void unusedDialogsStartWhereThePictureIs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Save image") << "saveImageAction";
        QTest::newRow("Import markers") << "importMarkersAction";
        QTest::newRow("Export markers") << "exportMarkersAction";
        QTest::newRow("Save mask") << "saveMaskAction";
        QTest::newRow("Compare") << "compareAction";
    }
    void unusedDialogsStartWhereThePictureIs()
    {
        QFETCH(QString, action);
        QVERIFY(QDir(m_dir.path()).mkpath("elsewhere"));
        QVERIFY(putGreyPicture("pictures/small.bmp"));
        QVERIFY(putGreyPicture("pictures2/other.bmp"));
        WindowFixture w;
        // Cancelling leaves the dialog without a chosen name, so it still counts as unused when
        // the picture is opened and the action is triggered again.
        w.prompts.cancel();
        w.action(qPrintable(action))->trigger();
        QCOMPARE(w.prompts.dialogs.last().folder, QString()); // no picture yet: the platform's own

        // The picture is opened through the window and not through a dialog, so the one answer
        // queued next goes to the action under test.
        w.window->openImageFile(path("pictures/small.bmp"));
        w.prompts.cancel();
        w.action(qPrintable(action))->trigger();
        QCOMPARE(w.prompts.dialogs.last().folder, path("pictures"));
        QCOMPARE(w.prompts.dialogs.last().proposedName, QString());

        // Saving a mask insists on a .bmp name and would ask again for any other, using up answers
        // meant for later steps.
        const QString chosen = path(action == "saveMaskAction" ? "elsewhere/chosen.bmp" : "elsewhere/chosen.txt");
        // A marker text with its two header lines and no markers. Import and compare read this
        // file, so it must exist and be well formed; the saving actions write over it. It is put
        // back for every row because the folder is shared.
        putFileBytes(chosen, QByteArray("; \r\n; Color   X   Y\r\n"));
        w.prompts.answer(chosen);
        w.action(qPrintable(action))->trigger();
        // The picture now lies in pictures2, while the dialog must still propose the name chosen
        // in elsewhere: once a name is chosen, the picture's folder no longer counts.
        w.window->openImageFile(path("pictures2/other.bmp"));
        w.prompts.cancel();
        w.action(qPrintable(action))->trigger();
        QCOMPARE(w.prompts.dialogs.last().proposedName, chosen);
        QCOMPARE(w.prompts.dialogs.last().folder, path("elsewhere"));
    }

    void openImageNotUsedYetStartsInTheStudy()
    {
        QVERIFY(putGreyPicture("study/a.bmp"));
        WindowFixture w;
        // The study is opened without the Open image dialog, which therefore has no name of its
        // own yet and takes the study's folder as its start.
        w.window->openStudyFolder(path("study"));
        w.prompts.cancel();
        w.action("openImageAction")->trigger();
        QCOMPARE(w.prompts.dialogs.last().title, "Open image");
        QCOMPARE(w.prompts.dialogs.last().folder, path("study"));
        QCOMPARE(w.prompts.dialogs.last().proposedName, QString());
    }

    void openFolderNotUsedYetStartsAtThePicture()
    {
        QVERIFY(putGreyPicture("pictures/small.bmp"));
        WindowFixture w;
        w.prompts.cancel();
        w.action("openFolderAction")->trigger();
        QCOMPARE(w.prompts.dialogs.last().folder, QString());
        w.window->openImageFile(path("pictures/small.bmp"));
        w.prompts.cancel();
        w.action("openFolderAction")->trigger();
        QCOMPARE(w.prompts.dialogs.last().title, "Open folder");
        QCOMPARE(w.prompts.dialogs.last().folder, path("pictures"));
    }

    // The comparison's table is proposed under the picture's name, in its folder at first and
    // then in the folder the last table went to.
    void comparisonExportProposesThePicturesName()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("elsewhere"));
        QVERIFY(putGreyPicture("pictures/small.bmp"));
        QVERIFY(putGreyPicture("pictures2/other.bmp"));
        putFileBytes(path("reference.txt"), "; \r\n; Color   X   Y\r\nR 5 5\r\n");
        WindowFixture w;
        // Runs one comparison and its export, and returns what the export dialog showed. The
        // reference file is answered anew each time because the compare action asks for it each
        // time. An empty optional cancels the export, so the proposal can be read without a table
        // being written.
        auto compareAndExport = [&](const std::optional<QString> &answer) {
            w.prompts.answer(path("reference.txt"));
            w.action("compareAction")->trigger();
            if (answer)
                w.prompts.answer(*answer);
            else
                w.prompts.cancel();
            QTest::mouseClick(w.child<QPushButton>("exportComparisonButton"), Qt::LeftButton);
            return w.prompts.dialogs.last();
        };
        w.window->openImageFile(path("pictures/small.bmp"));
        QCOMPARE(compareAndExport(path("elsewhere/agreement.csv")).proposedName, path("pictures/small-comparison.csv"));
        QVERIFY(QFile::exists(path("elsewhere/agreement.csv")));
        w.window->openImageFile(path("pictures2/other.bmp"));
        const TestPrompts::Shown shown = compareAndExport(std::nullopt);
        QCOMPARE(shown.title, "Export comparison");
        // The two halves come from different places: other from the picture now open, elsewhere
        // from the folder of the table exported before. The first export, with no earlier table,
        // took both from the picture.
        QCOMPARE(shown.proposedName, path("elsewhere/other-comparison.csv"));
        QVERIFY(w.prompts.errors.isEmpty());
    }

    // The real dialog starts where the window says: in the folder, with the name proposed.
    void realDialogStartsWhereTold()
    {
        // The state has no file name, so firstStart supplies the folder and the name. With a
        // remembered name the dialog would start from that instead.
        FileDialogState state{.kind = FileDialogState::Kind::Save, .title = "t", .filters = {{"CSV files", {"*.csv"}}},
                              .defaultExt = "csv",
                              .firstStart = [this] { return DialogStart{path("listing"), "proposed.csv"}; }};
        QVERIFY(runRealDialog(state, [&](QFileDialog &dialog) {
            QCOMPARE(dialog.directory().absolutePath(), path("listing"));
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(), "proposed.csv");
            typeNameAndAccept(dialog, "proposed.csv");
        }));
        QCOMPARE(state.fileName, path("listing/proposed.csv"));
    }

    // Only the image save asks before it replaces a file; the mask save borrows its dialog.
    void onlyImageSaveAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("asks");
        QTest::newRow("SaveImage") << "SaveImage" << true;
        QTest::newRow("ExportMarkers") << "ExportMarkers" << false;
    }
    void onlyImageSaveAsksBeforeReplacing()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, asks);
        WindowFixture w;
        FileDialogState &state = w.dialog(fileDialogNamed(dialog));
        // Each dialog gets an existing file that already has an extension it uses, so the typed
        // name is not completed to another one and really meets a file on disk.
        const QString existing = asks ? "lower.bmp" : "notes.txt";
        state.fileName = path("listing/" + existing);
        bool asked = false;
        const bool accepted = runRealDialog(state, [&](QFileDialog &d) {
            // Queued before the name is accepted, because the question box runs an event loop of
            // its own inside the Return key press and only a timer can reach it there. If no box
            // is up, the cast gives null and asked stays false.
            QTimer::singleShot(0, [&] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    asked = true;
                    box->button(QMessageBox::Yes)->click();
                }
            });
            typeNameAndAccept(d, existing);
        });
        QVERIFY(accepted);
        QCOMPARE(asked, asks);
        QCOMPARE(state.fileName, path("listing/" + existing));
    }

    // The picture dialogs preview the selected file; nothing a file holds can hang or break the
    // preview, and what it cannot show leaves it empty.
    void previewShowsOnlyWhatItCanRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("shown");
        QTest::newRow("picture") << "preview/small.png" << true;
        // Nothing ever writes to the pipe, so opening it to read in the usual blocking way would
        // wait without end; the endless devices below would be read without end instead. A preview
        // that tries either shows up as a test that does not finish.
        QTest::newRow("named pipe") << "preview/pipe.jpg" << false;
        QTest::newRow("folder") << "preview/folder.jpg" << false;
        QTest::newRow("endless device") << "/dev/zero" << false;
        QTest::newRow("link to endless device") << "preview/zero.bmp" << false;
        QTest::newRow("header claims 60000 x 60000") << "preview/huge.png" << false;
        QTest::newRow("empty file") << "preview/empty.jpg" << false;
    }
    void previewShowsOnlyWhatItCanRead()
    {
        QFETCH(QString, file);
        QFETCH(bool, shown);
        // The first row makes the files and the later rows find them, since the shared folder
        // outlives a row. A file added for a new row belongs inside this block.
        if (!QFileInfo::exists(path("preview"))) {
            QVERIFY(QDir(m_dir.path()).mkdir("preview"));
            QImage small(40, 20, QImage::Format_RGB32);
            small.fill(Qt::red);
            QVERIFY(small.save(path("preview/small.png")));
            QCOMPARE(mkfifo(QFile::encodeName(path("preview/pipe.jpg")).constData(), 0600), 0);
            QVERIFY(QDir(m_dir.path()).mkdir("preview/folder.jpg"));
            QVERIFY(QFile::link("/dev/zero", path("preview/zero.bmp")));
            putFileBytes(path("preview/huge.png"), pngClaiming(60000, 60000));
            putFileBytes(path("preview/empty.jpg"), {});
        }
        PicturePreview preview;
        preview.showFile(file.startsWith('/') ? file : path(file));
        // A null pixmap is what an empty preview means here, so one comparison serves both the
        // picture and the files that must not be shown.
        QCOMPARE(!preview.pixmap().isNull(), shown);
    }

    void pictureDialogsHavePreview()
    {
        WindowFixture w;
        using Dialog = MainWindow::FileDialog;
        // The import dialog is the counterexample: it opens in the same way but reads text, so it
        // must have no preview. Without it, a preview put in every dialog would pass.
        for (FileDialogState *state : {&w.dialog(Dialog::OpenImage), &w.dialog(Dialog::SaveImage), &w.dialog(Dialog::ImportMarkers)}) {
            const bool wanted = state != &w.dialog(Dialog::ImportMarkers);
            runRealDialog(*state, [&](QFileDialog &dialog) {
                QCOMPARE(dialog.findChild<PicturePreview *>() != nullptr, wanted);
                // The preview is a child widget, and these tests find the dialog's parts by object
                // name; both need Qt's own dialog and not the platform's.
                QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
                QVERIFY(dialog.isSizeGripEnabled());
            });
        }
    }

    void exportAndImportThroughShortcuts()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::R, 120, 45);
        w.ws->addMarker(MarkerClass::K, 7, 300);
        w.prompts.answer(path("count")); // the dialog adds ".txt"
        QTest::keyClick(w.window.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(0).title, "Export markers to a text file");
        // The comparison is exact, with CR LF line ends and the markers in the order they were
        // added. No picture has been opened, so the first header line has nothing after its
        // semicolon.
        QCOMPARE(fileBytes(path("count.txt")), QByteArray("; \r\n; Color   X   Y\r\nR 120 45\r\nK 7 300\r\n"));

        // Without clearing first, the count of 2 below could be the markers added at the start and
        // not the ones read from the file.
        w.action("clearMarkersAction")->trigger();
        w.prompts.answer(path("count.txt"));
        QTest::keyClick(w.window.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(1).title, "Import markers from a text file");
        QCOMPARE(w.ws->store().markerCount(), 2);
        QCOMPARE(w.counter(MarkerClass::R), "1");
        QCOMPARE(w.counter(MarkerClass::K), "1");
        QVERIFY(w.prompts.errors.isEmpty());
    }

    // Lines past the store's room add nothing, as before, and the hint panel says how many.
    void importPastTheFullStoreIsNoted()
    {
        WindowFixture w;
        QByteArray lines;
        // The file has 65535 + 1234 = 66769 lines, all at the same point. Markers on one spot
        // count singly, so the store fills to 65535 and the remaining 1234 lines are the number in
        // the hint.
        for (int i = 0; i < MarkerStore::MaxMarkers + 1234; ++i)
            lines += "K 5 5\n";
        putFileBytes(path("many.txt"), lines);
        w.prompts.answer(path("many.txt"));
        w.action("importMarkersAction")->trigger();
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(w.ws->store().markerCount(), MarkerStore::MaxMarkers);
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), QString("Markers not added because the store is full (65535 at most): 1234"));
    }

    void importFailureIsShownAndEarlierLinesStay()
    {
        WindowFixture w;
        putFileBytes(path("bad.txt"), "R 1 2\r\nG x 4\r\nB 5 6\r\n");
        w.prompts.answer(path("bad.txt"));
        w.action("importMarkersAction")->trigger();
        QCOMPARE(w.prompts.errors.value(0), qMakePair(WindowFixture::Title, "Invalid numeric input on line 2.\nFile: " + path("bad.txt")));
        // The first line was added before the second stopped the import, and the third was not
        // reached: the count is 1, not 0 and not 2.
        QCOMPARE(w.ws->store().markerCount(), 1);

        w.prompts.answer(path("missing.txt"));
        w.action("importMarkersAction")->trigger();
        QCOMPARE(w.prompts.errors.value(1).second, "File not found: No such file or directory.\nFile: " + path("missing.txt"));
    }

    void saveImageChoosesFormatByName()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::B, 100, 50);
        w.prompts.answer(path("shot"));
        QTest::keyClick(w.window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(0).title, "Save image");
        QCOMPARE(w.prompts.dialogs.value(0).chosenFilter, 0);
        const QByteArray bmp = fileBytes(path("shot.bmp"));
        // With no picture opened the workspace is 625 x 385, the size the other save tests expect
        // too.
        QCOMPARE(bmp24LayoutProblem(bmp, 625, 385), QString());
        QCOMPARE(readWithQt(bmp, "BMP").pixelColor(100, 50), QColor(0, 0, 255));

        w.prompts.answer(path("shot.jpg"));
        w.action("saveImageAction")->trigger();
        // A JPEG file starts with these two bytes. The exact colour is checked on the bitmap only,
        // since JPEG changes pixel values slightly.
        QVERIFY(fileBytes(path("shot.jpg")).startsWith("\xFF\xD8"));
    }

    // Save image with each entry chosen: a bare name gets the entry's extension and is written in
    // the format that extension names; a typed extension still decides.
    void saveImageBareNameFollowsChosenEntry_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bitmap entry, bare name") << 0 << "a" << "a.bmp" << QByteArray("BMP");
        QTest::newRow("jpg entry, bare name") << 1 << "b" << "b.jpg" << QByteArray("JPEG");
        QTest::newRow("jpeg entry, bare name") << 2 << "c" << "c.jpeg" << QByteArray("JPEG");
        QTest::newRow("png entry, bare name") << 3 << "f" << "f.png" << QByteArray("PNG");
        QTest::newRow("tif entry, bare name") << 4 << "g" << "g.tif" << QByteArray("TIFF");
        // Here the entry and the typed extension disagree, and the typed one wins. Rows where they
        // agree could not show which of the two decides.
        QTest::newRow("jpg entry, typed .bmp") << 1 << "d.bmp" << "d.bmp" << QByteArray("BMP");
        QTest::newRow("bitmap entry, typed .jpg") << 0 << "e.jpg" << "e.jpg" << QByteArray("JPEG");
        QTest::newRow("tif entry, typed .png") << 4 << "h.png" << "h.png" << QByteArray("PNG");
    }
    void saveImageBareNameFollowsChosenEntry()
    {
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        WindowFixture w;
        w.ws->addMarker(MarkerClass::B, 100, 50);
        w.prompts.answer(path(typed), entry);
        w.action("saveImageAction")->trigger();
        QVERIFY(w.prompts.errors.isEmpty());
        // For a bare name such as a, only a.bmp may exist afterwards, not a file called a as well.
        // When the typed name already had its extension the two names are the same, and the file
        // is expected.
        QVERIFY(!QFile::exists(path(typed)) || typed == written);
        const QByteArray bytes = fileBytes(path(written));
        // The format is told from the leading bytes and not from the name, so a bitmap written
        // under a .png name would be caught. The TIFF mark is given its length of 4 because it
        // ends in a zero byte, which a plain string comparison would drop.
        if (format == "BMP")
            QCOMPARE(bmp24LayoutProblem(bytes, 625, 385), QString());
        else if (format == "JPEG")
            QVERIFY(bytes.startsWith("\xFF\xD8"));
        else if (format == "PNG")
            QVERIFY(bytes.startsWith("\x89PNG"));
        else
            QVERIFY(bytes.startsWith(QByteArray("II*\0", 4)));
        // Pillow reads every one of them (Qt has no TIFF reader of its own).
        const QImage saved = readWithPillow(path(written));
        QCOMPARE(saved.size(), QSize(625, 385));
        // The marker is pure blue, but JPEG may shift it, so a lower limit stands in for the exact
        // value 255 in every format.
        QCOMPARE(saved.pixelColor(100, 50).blue() > 200, true);
        QCOMPARE(w.dialog(MainWindow::FileDialog::SaveImage).chosenFilter, entry);
        QFile::remove(path(written));
    }

    void maskSaveInsistsOnBitmapName()
    {
        WindowFixture w;
        w.ws->addMarker(MarkerClass::G, 30, 30);
        // Two answers for one command: the refused name makes the dialog come back, and the second
        // answer is for that return.
        w.prompts.answer(path("m.png"));
        w.prompts.answer(path("m.bmp"));
        w.action("saveMaskAction")->trigger();
        QCOMPARE(w.prompts.messages.size(), 1);
        QCOMPARE(w.prompts.messages[0].second, "Can not save mask to a .PNG file");
        QCOMPARE(w.prompts.dialogs.size(), 2);
        for (const auto &shown : w.prompts.dialogs) {
            QCOMPARE(shown.title, "Save markers as a bitmap");
            QCOMPARE(shown.filter, "Windows Bitmap (*.bmp)|*.bmp");
        }
        // The refused name stays in the dialog, so the user can correct m.png and need not type
        // the name again.
        QCOMPARE(w.prompts.dialogs[1].proposedName, path("m.png"));
        const QImage mask = readWithQt(fileBytes(path("m.bmp")), "BMP");
        QCOMPARE(mask.size(), QSize(625, 385));
        QCOMPARE(mask.pixelColor(30, 30), QColor(0, 128, 0));
        // Away from markers the mask is white and does not hold the picture's pixels.
        QCOMPARE(mask.pixelColor(300, 300), QColor(Qt::white));
        checkPictureDialogsRestored(w);
    }

    void maskSaveCancelledAfterRefusalWritesNothing()
    {
        WindowFixture w;
        w.prompts.answer(path("n.jpg"));
        // The cancel answers the dialog that returns after the refusal. The command must end
        // there, and the refused name must not have become a file.
        w.prompts.cancel();
        w.action("saveMaskAction")->trigger();
        QCOMPARE(w.prompts.messages.value(0).second, "Can not save mask to a .JPG file");
        QVERIFY(!QFile::exists(path("n.jpg")));
        checkPictureDialogsRestored(w);
    }

    void maskSaveProposesNameOfLastImageSave()
    {
        WindowFixture w;
        w.prompts.answer(path("last.jpg"));
        w.action("saveImageAction")->trigger();
        w.prompts.answer(path("last.jpg")); // accepting what is proposed
        w.prompts.cancel();
        w.action("saveMaskAction")->trigger();
        // Index 0 is the image save's dialog and index 1 the mask's first one. The mask save
        // starts with the image's name because it borrows the same dialog state.
        QCOMPARE(w.prompts.dialogs.value(1).proposedName, path("last.jpg"));
        QCOMPARE(w.prompts.messages.value(0).second, "Can not save mask to a .JPG file");
        checkPictureDialogsRestored(w);
    }

    void maskSaveFailureIsShownAndDialogRestored()
    {
        WindowFixture w;
        const QString target = path("no-such-folder/m.bmp");
        w.prompts.answer(target);
        w.action("saveMaskAction")->trigger();
        QCOMPARE(w.prompts.errors.value(0).second, "Cannot create file " + target + ": No such file or directory.");
        checkPictureDialogsRestored(w);
    }

    void maskOpenReadsOnlyBitmapNames()
    {
        WindowFixture w;
        QImage mask(20, 20, QImage::Format_RGB32);
        mask.fill(Qt::white);
        mask.setPixel(3, 4, qRgb(0, 0, 255));
        QVERIFY(mask.save(path("mask.bmp"), "BMP"));
        // A byte-for-byte copy of the mask, so only the name can account for the different outcome
        // of the two opens.
        QFile::copy(path("mask.bmp"), path("mask.jpg"));

        w.prompts.answer(path("mask.jpg"));
        w.action("openMaskAction")->trigger();
        QCOMPARE(w.prompts.dialogs.value(0).title, "Open mask bitmap");
        QCOMPARE(w.prompts.dialogs.value(0).filter, "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp");
        QCOMPARE(w.prompts.dialogs.value(0).chosenFilter, 1);
        // The command ends without a mask, a message or an error: the pixel that is blue in the
        // file is still white in the static layer.
        QCOMPARE(w.ws->layers().staticPixel(3, 4), qRgb(255, 255, 255));
        QVERIFY(w.prompts.messages.isEmpty() && w.prompts.errors.isEmpty());

        w.prompts.answer(path("mask.bmp"));
        w.action("openMaskAction")->trigger();
        QCOMPARE(w.ws->layers().staticPixel(3, 4), qRgb(0, 0, 255));
        // A mask fills the static layer and adds nothing to the store, so its markers are shown
        // but not counted.
        QCOMPARE(w.ws->store().markerCount(), 0);
        QCOMPARE(w.view()->grab().toImage().pixel(3, 4), qRgb(0, 0, 255));
        checkPictureDialogsRestored(w);

        // Three bytes, fewer than the 14 of a bitmap's file header, so the read fails before any
        // pixel. The mask opened earlier must survive this.
        putFileBytes(path("broken.bmp"), "BM\x10");
        w.prompts.answer(path("broken.bmp"));
        w.action("openMaskAction")->trigger();
        QCOMPARE(w.prompts.errors.value(0).second, "Stream read error: the file ends inside its file header.\nFile: " + path("broken.bmp"));
        QCOMPARE(w.ws->layers().staticPixel(3, 4), qRgb(0, 0, 255));
        checkPictureDialogsRestored(w);
    }

    void maskRoundTripShowsEarlierCountAsStaticMarkers()
    {
        WindowFixture w;
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(qRgb(90, 90, 90));
        QVERIFY(picture.save(path("pic.bmp"), "BMP"));
        w.prompts.answer(path("pic.bmp"));
        w.action("openImageAction")->trigger();
        w.ws->addMarker(MarkerClass::R, 50, 50);
        w.prompts.answer(path("count.bmp"));
        w.action("saveMaskAction")->trigger();

        // Opening the picture again drops the marker placed above, so the red seen below can only
        // come from the mask file.
        w.prompts.answer(path("pic.bmp"));
        w.action("openImageAction")->trigger();
        w.prompts.answer(path("count.bmp"));
        w.action("openMaskAction")->trigger();
        QCOMPARE(w.counter(MarkerClass::R), "0");
        QCOMPARE(w.ws->layers().staticPixel(50, 50), qRgb(255, 0, 0));
        // Nine pixels left of the centre the mask holds black, neither the picture's grey nor the
        // mask's white, so the marker's shape comes back and not just its middle.
        QCOMPARE(w.ws->layers().staticPixel(41, 50), qRgb(0, 0, 0));
        // A left click on a static marker places a new marker there: static markers are no targets.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(w.ws->store().markerCount(), 1);
        QVERIFY(w.prompts.errors.isEmpty());
    }
    // Every command that reads or writes a file shows the wait cursor while it works, and takes
    // it away on every way out: done, failed (before its error box) or cancelled.
    void fileCommandsShowBusyCursorWhileTheyWork_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QString>("goodName");
        // The reading commands change the workspace while they run, and its signals give a moment
        // to look at the cursor. Saving changes nothing there, so for those rows only the cursor
        // afterwards can be checked.
        QTest::addColumn<bool>("seenWorking"); // whether the workspace reports a change midway
        QTest::newRow("open image") << QByteArray("openImageAction") << "busy.bmp" << true;
        QTest::newRow("open mask") << QByteArray("openMaskAction") << "busy.bmp" << true;
        QTest::newRow("import markers") << QByteArray("importMarkersAction") << "busy.txt" << true;
        QTest::newRow("save image") << QByteArray("saveImageAction") << "out.jpg" << false;
        QTest::newRow("save mask") << QByteArray("saveMaskAction") << "out.bmp" << false;
        QTest::newRow("export markers") << QByteArray("exportMarkersAction") << "out.txt" << false;
    }
    void fileCommandsShowBusyCursorWhileTheyWork()
    {
        QFETCH(QByteArray, action);
        QFETCH(QString, goodName);
        QFETCH(bool, seenWorking);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The same file serves as a picture and as a mask, so it has one coloured pixel on white.
        picture.setPixel(5, 5, qRgb(255, 0, 0));
        QVERIFY(picture.save(path("busy.bmp"), "BMP"));
        putFileBytes(path("busy.txt"), "Counted on busy.bmp\n\nR 5 5\n");

        WindowFixture w;
        // Added before the signals are connected. Afterwards, its own change would be seen with no
        // command running and would put a false in the list.
        w.ws->addMarker(MarkerClass::G, 10, 10);
        QList<bool> busyWhenChanged;
        const auto look = [&] { busyWhenChanged << (QGuiApplication::overrideCursor() != nullptr
                                                     && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor); };
        connect(w.ws.get(), &Workspace::pictureChanged, this, look);
        connect(w.ws.get(), &Workspace::layersChanged, this, look);
        connect(w.ws.get(), &Workspace::countChanged, this, look);

        w.prompts.answer(path(goodName));
        w.window->findChild<QAction *>(QLatin1String(action))->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        if (seenWorking) {
            // An empty list contains no false either, so without this line a command that reported
            // no change would pass unseen.
            QVERIFY(!busyWhenChanged.isEmpty());
            QVERIFY(!busyWhenChanged.contains(false));
        }
        // A cursor set and not taken away would stay over the whole application and spoil the next
        // step, so it is looked at after each of the three endings.
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // A missing folder defeats reading and writing alike, so one name makes all six commands
        // fail. The count of 1 holds because the good run before showed no error.
        w.prompts.answer(path("no-such-folder/") + goodName);
        w.window->findChild<QAction *>(QLatin1String(action))->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        // The error box waits for the user, so the wait cursor has to be gone before it opens and
        // not merely when the command ends.
        QCOMPARE(w.prompts.errorsUnderBusyCursor, 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        w.prompts.cancel();
        w.window->findChild<QAction *>(QLatin1String(action))->trigger();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

// Supplies main with a QApplication, which the windows and dialogs need. The moc file is included
// after it because the test class is declared in a source file, where its meta-object code cannot
// be compiled separately.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
