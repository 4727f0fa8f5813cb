/*
 * Runs the export, import, image and mask commands in a real window and checks what the user would
 * see and what lands on disk. Each test makes its own window and queues the dialog answers before
 * it triggers the command, because the dialogs are answered while the command runs. Afterwards it
 * reads the recorded dialogs, messages and errors, the written files and the workspace. The
 * temporary folder is shared by the test functions, so they keep to different file names.
 */
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Pairs of description and pattern, divided by bars. The whole text is compared, so the order of
// the entries counts too.
const QString SaveImageFilter =
    "Windows Bitmap (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg";
const QString OpenImageFilter =
    "All files (*.*)|*.*|All supported formats (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp";
} // namespace

// The File menu's commands as a user drives them: shortcuts, dialogs, messages.
class FileCommandsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The mask commands show titles and filters of their own; this checks that the image dialogs
    // have theirs back, whether the command succeeded, was cancelled or failed. A failed QCOMPARE
    // returns from this helper only, so the calling test is marked as failed but runs on.
    static void checkPictureDialogsRestored(const TForm1 &f)
    {
        QCOMPARE(f.SavePictureDialog.title, "Save image");
        QCOMPARE(f.SavePictureDialog.filter, SaveImageFilter);
        QCOMPARE(f.OpenPictureDialog.title, "Open image");
        QCOMPARE(f.OpenPictureDialog.filter, OpenImageFilter);
    }

private slots:
    void exportAndImportThroughShortcuts()
    {
        WindowFixture w;
        w.ws->AddMarker(MarkerClass::R, 120, 45);
        w.ws->AddMarker(MarkerClass::K, 7, 300);
        w.prompts.answer(path("count")); // the dialog adds ".txt"
        QTest::keyClick(w.form.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(0).title, "Export markers to a text file");
        // Compared byte for byte: two header lines, then the markers in the order they were added,
        // with CR LF after each line.
        QCOMPARE(fileBytes(path("count.txt")), QByteArray("; \r\n; Color   X   Y\r\nR 120 45\r\nK 7 300\r\n"));

        // Cleared first, so the two markers counted below can come only from the file.
        w.form->ClearDynamic->trigger();
        w.prompts.answer(path("count.txt"));
        QTest::keyClick(w.form.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(1).title, "Import markers from a text file");
        QCOMPARE(w.ws->store.MarkerCount(), 2);
        QCOMPARE(w.counter(MarkerClass::R), "1");
        QCOMPARE(w.counter(MarkerClass::K), "1");
        QVERIFY(w.prompts.errors.isEmpty());
    }

    void importFailureIsShownAndEarlierLinesStay()
    {
        WindowFixture w;
        // The second line has a letter where a number belongs. Reading stops there: "R 1 2" is
        // already in the store and "B 5 6" is never reached, which leaves one marker.
        putFileBytes(path("bad.txt"), "R 1 2\r\nG x 4\r\nB 5 6\r\n");
        w.prompts.answer(path("bad.txt"));
        w.form->FileOpenTextFile->trigger();
        QCOMPARE(w.prompts.errors.value(0), qMakePair(WindowFixture::Title, QString("Invalid numeric input.")));
        QCOMPARE(w.ws->store.MarkerCount(), 1);

        w.prompts.answer(path("missing.txt"));
        w.form->FileOpenTextFile->trigger();
        // Errors pile up over the life of the window, so this second one is at index 1.
        QCOMPARE(w.prompts.errors.value(1).second, "File not found.");
    }

    void saveImageChoosesFormatByName()
    {
        WindowFixture w;
        w.ws->AddMarker(MarkerClass::B, 100, 50);
        w.prompts.answer(path("shot"));
        QTest::keyClick(w.form.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.prompts.dialogs.value(0).title, "Save image");
        // Filter 1 is the bitmap entry, which is why the bare name "shot" becomes shot.bmp.
        QCOMPARE(w.prompts.dialogs.value(0).filterIndex, 1);
        const QByteArray bmp = fileBytes(path("shot.bmp"));
        // No picture was opened, so the size is that of the empty picture a new window starts
        // with.
        QCOMPARE(bmp24LayoutProblem(bmp, 625, 385), QString());
        QCOMPARE(readWithQt(bmp, "BMP").pixelColor(100, 50), QColor(0, 0, 255));

        w.prompts.answer(path("shot.jpg"));
        w.form->FileSaveBitmapItem->trigger();
        // FF D8 starts a JPEG stream, whereas a bitmap saved under this name would start with
        // "BM".
        QVERIFY(fileBytes(path("shot.jpg")).startsWith("\xFF\xD8"));
    }

    void maskSaveInsistsOnBitmapName()
    {
        WindowFixture w;
        w.ws->AddMarker(MarkerClass::G, 30, 30);
        // Two answers, because a refused name brings the dialog up again: m.png is turned down
        // with a message, then m.bmp is accepted. That makes one message and two dialogs.
        w.prompts.answer(path("m.png"));
        w.prompts.answer(path("m.bmp"));
        w.form->FileSaveMaskItem->trigger();
        QCOMPARE(w.prompts.messages.size(), 1);
        QCOMPARE(w.prompts.messages[0].second, "Can not save mask to a .PNG file");
        QCOMPARE(w.prompts.dialogs.size(), 2);
        for (const auto &shown : w.prompts.dialogs) {
            QCOMPARE(shown.title, "Save markers as a bitmap");
            QCOMPARE(shown.filter, "Windows Bitmap (*.bmp)|*.bmp");
        }
        // The second dialog starts from the refused name, so the user can correct it.
        QCOMPARE(w.prompts.dialogs[1].proposedName, path("m.png"));
        const QImage mask = readWithQt(fileBytes(path("m.bmp")), "BMP");
        QCOMPARE(mask.size(), QSize(625, 385));
        QCOMPARE(mask.pixelColor(30, 30), QColor(0, 128, 0));
        // Far from the marker at (30, 30), so this shows the mask's background.
        QCOMPARE(mask.pixelColor(300, 300), QColor(Qt::white));
        checkPictureDialogsRestored(*w.form);
    }

    void maskSaveCancelledAfterRefusalWritesNothing()
    {
        WindowFixture w;
        w.prompts.answer(path("n.jpg"));
        // Answers the second dialog, the one that follows the refusal of n.jpg.
        w.prompts.cancel();
        w.form->FileSaveMaskItem->trigger();
        QCOMPARE(w.prompts.messages.value(0).second, "Can not save mask to a .JPG file");
        QVERIFY(!QFile::exists(path("n.jpg")));
        checkPictureDialogsRestored(*w.form);
    }

    void maskSaveProposesNameOfLastImageSave()
    {
        WindowFixture w;
        w.prompts.answer(path("last.jpg"));
        w.form->FileSaveBitmapItem->trigger();
        w.prompts.answer(path("last.jpg")); // accepting what is proposed
        w.prompts.cancel();
        w.form->FileSaveMaskItem->trigger();
        // Index 0 was the image save, so index 1 is the mask command's first dialog.
        QCOMPARE(w.prompts.dialogs.value(1).proposedName, path("last.jpg"));
        QCOMPARE(w.prompts.messages.value(0).second, "Can not save mask to a .JPG file");
        checkPictureDialogsRestored(*w.form);
    }

    void maskSaveFailureIsShownAndDialogRestored()
    {
        WindowFixture w;
        const QString target = path("no-such-folder/m.bmp");
        w.prompts.answer(target);
        w.form->FileSaveMaskItem->trigger();
        QCOMPARE(w.prompts.errors.value(0).second, "Cannot create file " + target + ".");
        checkPictureDialogsRestored(*w.form);
    }

    void maskOpenReadsOnlyBitmapNames()
    {
        WindowFixture w;
        QImage mask(20, 20, QImage::Format_RGB32);
        mask.fill(Qt::white);
        mask.setPixel(3, 4, qRgb(0, 0, 255));
        QVERIFY(mask.save(path("mask.bmp"), "BMP"));
        // The copy holds the same valid bitmap, so nothing but its name can make the command pass
        // over it. It does so silently, with neither message nor error.
        QFile::copy(path("mask.bmp"), path("mask.jpg"));

        w.prompts.answer(path("mask.jpg"));
        w.form->FileOpenMaskItem->trigger();
        QCOMPARE(w.prompts.dialogs.value(0).title, "Open mask bitmap");
        QCOMPARE(w.prompts.dialogs.value(0).filter, "All files (*.*)|*.*|Bitmaps (*.bmp)|*.bmp");
        QCOMPARE(w.prompts.dialogs.value(0).filterIndex, 2);
        QCOMPARE(w.ws->layers.staticPixel(3, 4), clWhite);
        QVERIFY(w.prompts.messages.isEmpty() && w.prompts.errors.isEmpty());

        w.prompts.answer(path("mask.bmp"));
        w.form->FileOpenMaskItem->trigger();
        QCOMPARE(w.ws->layers.staticPixel(3, 4), clBlue);
        QCOMPARE(w.ws->store.MarkerCount(), 0);
        // Grabs the widget as drawn, to show that the new layer reached the view and not just the
        // model.
        QCOMPARE(w.view()->grab().toImage().pixel(3, 4), qRgb(0, 0, 255));
        checkPictureDialogsRestored(*w.form);

        // Has the bitmap signature but ends after three bytes, so reading fails partway. The blue
        // pixel from mask.bmp must outlive the failure.
        putFileBytes(path("broken.bmp"), "BM\x10");
        w.prompts.answer(path("broken.bmp"));
        w.form->FileOpenMaskItem->trigger();
        QCOMPARE(w.prompts.errors.value(0).second, "Stream read error.");
        QCOMPARE(w.ws->layers.staticPixel(3, 4), clBlue);
        checkPictureDialogsRestored(*w.form);
    }

    void maskRoundTripShowsEarlierCountAsStaticMarkers()
    {
        WindowFixture w;
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(qRgb(90, 90, 90));
        QVERIFY(picture.save(path("pic.bmp"), "BMP"));
        w.prompts.answer(path("pic.bmp"));
        w.form->FileOpenItem->trigger();
        w.ws->AddMarker(MarkerClass::R, 50, 50);
        w.prompts.answer(path("count.bmp"));
        w.form->FileSaveMaskItem->trigger();

        // Opening the picture again drops the R marker from the store, so what is found at (50,
        // 50) afterwards came from the mask.
        w.prompts.answer(path("pic.bmp"));
        w.form->FileOpenItem->trigger();
        w.prompts.answer(path("count.bmp"));
        w.form->FileOpenMaskItem->trigger();
        QCOMPARE(w.counter(MarkerClass::R), "0");
        QCOMPARE(w.ws->layers.staticPixel(50, 50), clRed);
        // Nine pixels left of the marker's position its figure is black, so the mask carried the
        // figure and not just a coloured spot.
        QCOMPARE(w.ws->layers.staticPixel(41, 50), clBlack);
        // A left click on a static marker places a new marker there: static markers are no targets.
        QTest::mouseClick(w.view(), Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(w.ws->store.MarkerCount(), 1);
        QVERIFY(w.prompts.errors.isEmpty());
    }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
