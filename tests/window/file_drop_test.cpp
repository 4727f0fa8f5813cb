/*
 * Builds drags in memory, delivers them to widgets of a test window and compares what the window
 * then shows with what is expected. The checks work on two levels: some hand the drag's data
 * straight to droppedFile() and look at the kind and path it finds, others send the whole drag
 * through dragAndDrop() and look at title, raster, markers and errors. The files dragged come from
 * one temporary folder filled by initTestCase(), which Qt Test runs first. Window tests build
 * their own WindowFixture, so no markers or titles carry over between them.
 */
#include "core/native_name.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/about_dialog.h"
#include "window/file_drop.h"
#include "window/picture_view.h"
#include "window/spin_edit.h"
#include "window/status_bar.h"
#include "window/tool_strip.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include "support/fixtures.h"

#include <QTest>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace spotra;

namespace {

// The caller owns the result and must keep it alive while the drag is delivered, since a drag
// event holds only a pointer to its data.
std::unique_ptr<QMimeData> filesDrag(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// A file manager's drag of local files: the URLs, and their text as well.
std::unique_ptr<QMimeData> fileManagerDrag(const QStringList &paths)
{
    // An empty path list gives an empty URL list and empty text, which the "nothing" row relies
    // on.
    QList<QUrl> urls;
    QStringList lines;
    for (const QString &p : paths) {
        urls.append(QUrl::fromLocalFile(p));
        lines.append(urls.last().toString());
    }
    auto data = filesDrag(urls);
    data->setText(lines.join('\n'));
    return data;
}

// The defaults describe a refused drag, so a result returned right after the enter event is
// already complete.
struct DragResult {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags the data over the widget to its centre and drops it there, as the window system delivers
// a drag: enter, move, drop, each through the application.
DragResult dragAndDrop(QWidget *target, const QMimeData *data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    // A widget 31 points wide gives x = 15.5. The drop event takes that as it is; enter and move
    // take whole points and get 16.
    const QPointF at = QRectF(target->rect()).center();
    DragResult result;
    QDragEnterEvent enter(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    // QApplication offers the enter event to the widget and then to its parents, up to the window,
    // until one accepts, and sends the move and the drop to that one. The enter must therefore
    // come first, and through the application.
    QApplication::sendEvent(target, &enter);
    result.enterAccepted = enter.isAccepted();
    if (!result.enterAccepted)
        return result; // the window system sends nothing more to a widget that refused the drag
    QDragMoveEvent move(at.toPoint(), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    result.dropAccepted = drop.isAccepted();
    result.action = drop.dropAction();
    // Callers check title and markers as soon as this returns, so the opening has to run here.
    QCoreApplication::processEvents(); // the dropped file is opened once the drop has ended
    return result;
}

// Writes the markers as class letter and centre, such as "G 7 7", in the store's order. Comparing
// two lists therefore also catches a changed order; an empty store gives an empty list.
QStringList markerLines(const Workspace &ws)
{
    QStringList lines;
    for (int i = 0; i < ws.store().markerCount(); ++i) {
        const QPoint c = ws.store().centre(i);
        lines << QStringLiteral("%1 %2 %3").arg(QChar::fromLatin1(classLetter(ws.store().marker(i).cls))).arg(c.x()).arg(c.y());
    }
    return lines;
}

} // namespace

// Qt Test runs a slot once for every row that the slot of the same name ending in _data adds.
class FileDropTest : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, and its folder is deleted with it.
    QTemporaryDir m_dir;
    // Only joins the names without looking at the disk, so it can also name a file that does not
    // exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The window's parts a drop may land on.
    static QWidget *part(WindowFixture &w, const QString &name)
    {
        if (name == "picture")
            return w.view();
        if (name == "tool strip")
            return w.toolStrip();
        if (name == "counter field")
            return w.counterField(1);
        if (name == "size box")
            return w.markerSizeBox()->lineEdit();
        if (name == "status bar")
            return w.statusBar();
        if (name == "About box")
            return w.aboutDialog()->findChild<QPlainTextEdit *>();
        // A new target name needs its own branch above: dragAndDrop() uses the widget without
        // checking for null.
        return nullptr;
    }

private slots:
    // If a check fails here, Qt Test skips the test slots, so none of them runs on a half-filled
    // folder.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QVERIFY(picture.save(path("small.bmp"), "BMP"));
        QVERIFY(picture.save(path("small.JPEG"), "JPEG", 95));
        QVERIFY(picture.save(path("small.png"), "PNG"));
        // Without an extension the format cannot be told from the name, so save() has to be given
        // it.
        QVERIFY(picture.save(path("small"), "BMP"));
        QVERIFY(QFile::copy(fixturePath(QStringLiteral("codecs/rgb8-lzw.tif")), path("small.TIF")));
        QVERIFY(picture.save(path("png-content"), "PNG"));
        // The extension says bitmap but the content does not: it counts as a picture when dragged
        // and fails only when opened.
        putFileBytes(path("text.bmp"), "this is no picture\n");
        putFileBytes(path("count.txt"), "R 10 20\r\nK 30 15\r\n");
        // The first line is well formed and the second is not, so the import meets its error after
        // a good marker.
        putFileBytes(path("broken.txt"), "R 1 2\r\nBlue\r\n");
        // A folder with a picture's extension shows that the kind cannot come from the name alone.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.jpg"));
    }

    // The rows pin down what counts as evidence: a picture extension in either letter case is
    // enough whatever the file holds, and a PNG is known by its content without one, but a bitmap
    // is not. Two files bring nothing, even though each would count alone.
    void whatADragBrings_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("kind");
        const int picture = int(DroppedFile::Kind::Picture), markers = int(DroppedFile::Kind::MarkerText),
                  none = int(DroppedFile::Kind::None);
        QTest::newRow("bitmap") << QStringList{path("small.bmp")} << picture;
        QTest::newRow("JPEG, upper-case extension") << QStringList{path("small.JPEG")} << picture;
        QTest::newRow("bitmap holding no picture (its opening fails)") << QStringList{path("text.bmp")} << picture;
        QTest::newRow("marker text") << QStringList{path("count.txt")} << markers;
        QTest::newRow("PNG") << QStringList{path("small.png")} << picture;
        QTest::newRow("TIFF, upper-case extension") << QStringList{path("small.TIF")} << picture;
        QTest::newRow("PNG by its content, no extension") << QStringList{path("png-content")} << picture;
        QTest::newRow("bitmap without extension") << QStringList{path("small")} << none;
        // Opening it says why it cannot be read. (The first page of /proc/self/mem cannot be.)
        QTest::newRow("first bytes unreadable") << QStringList{"/proc/self/mem"} << picture;
        QTest::newRow("folder (a study)") << QStringList{path("folder.jpg")} << int(DroppedFile::Kind::Folder);
        QTest::newRow("missing") << QStringList{path("gone.jpg")} << none;
        QTest::newRow("two files") << QStringList{path("small.bmp"), path("count.txt")} << none;
        QTest::newRow("nothing") << QStringList{} << none;
    }
    void whatADragBrings()
    {
        QFETCH(QStringList, paths);
        QFETCH(int, kind);
        const auto data = fileManagerDrag(paths);
        const DroppedFile file = droppedFile(data.get());
        QCOMPARE(int(file.kind), kind);
        // first() is reached only when a file is expected; the row with no paths takes the empty
        // string instead, as first() must not be called on an empty list.
        QCOMPARE(file.path, kind == int(DroppedFile::Kind::None) ? QString() : paths.first());
    }

    // A file manager writes a name's bytes into the URL as they are: one that is not UTF-8 is still
    // the file dropped, a picture or a folder.
    void namesThatAreNotUtf8_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("picture") << false;
        QTest::newRow("folder") << true;
    }
    void namesThatAreNotUtf8()
    {
        QFETCH(bool, folder);
        // A lone byte E9 is not valid UTF-8, so the name is put together as bytes and never passes
        // through a QString.
        const QByteArray raw = QFile::encodeName(m_dir.path()) + (folder ? "/caf\xe9" : "/caf\xe9.bmp");
        if (folder) {
            QCOMPARE(::mkdir(raw.constData(), 0755), 0);
        } else {
            // QFile::copy() takes its names as QString, so the copy gets a plain name first and
            // rename() then gives it the raw bytes.
            QVERIFY(QFile::copy(path("small.bmp"), path("plain-copy.bmp")));
            QCOMPARE(::rename(QFile::encodeName(path("plain-copy.bmp")).constData(), raw.constData()), 0);
        }
        // The slashes stay and the odd byte is escaped, so the URL ends in caf%E9.bmp.
        const QUrl url = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
        const auto data = filesDrag({url});
        const DroppedFile file = droppedFile(data.get());
        QCOMPARE(int(file.kind), int(folder ? DroppedFile::Kind::Folder : DroppedFile::Kind::Picture));
        // The path must turn back into the very same bytes, or the file could not be opened by it.
        QCOMPARE(nativeName(file.path), raw);
        if (folder)
            QCOMPARE(::rmdir(raw.constData()), 0);
        else
            QCOMPARE(::unlink(raw.constData()), 0);
    }

    void remoteAndTextDragsBringNothing()
    {
        const auto web = filesDrag({QUrl("https://example.org/small.jpg")});
        QCOMPARE(droppedFile(web.get()).kind, DroppedFile::Kind::None);
        QMimeData text;
        // The text names a picture that exists, yet a path given only as text is not a dropped
        // file.
        text.setText(path("small.bmp"));
        QCOMPARE(droppedFile(&text).kind, DroppedFile::Kind::None);
    }

    void pictureDroppedAnywhereOpensAsOpenImage_data()
    {
        QTest::addColumn<QString>("target");
        for (const char *target : {"picture", "tool strip", "counter field", "size box", "status bar"})
            QTest::newRow(target) << QString::fromLatin1(target);
    }
    void pictureDroppedAnywhereOpensAsOpenImage()
    {
        QFETCH(QString, target);
        WindowFixture w;
        // Gives the opening something to clear: the counts of 0 below would prove nothing in a
        // window without markers.
        w.ws->addMarker(MarkerClass::B, 5, 5);
        const auto data = fileManagerDrag({path("small.bmp")});
        const DragResult r = dragAndDrop(part(w, target), data.get());
        QVERIFY(r.enterAccepted);
        QVERIFY(r.dropAccepted);
        QCOMPARE(r.action, Qt::CopyAction); // never a move: the file manager keeps its file
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(w.window->windowTitle(), path("small.bmp") + " - " + WindowFixture::Title);
        QCOMPARE(w.ws->layers().base.size(), QSize(40, 30));
        QCOMPARE(w.ws->store().markerCount(), 0);
        QCOMPARE(w.counter(MarkerClass::B), "0");
        // The drag carries text too; dropped on the size box, it must not end up typed there.
        QCOMPARE(w.markerSizeBox()->text(), "20");
        QVERIFY(QFileInfo::exists(path("small.bmp")));
    }

    // Each dropped file gives what the menu command gives for it, errors included.
    void dropAndMenuAgree_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("errors");
        QTest::newRow("picture") << "small.JPEG" << 0;
        QTest::newRow("broken picture") << "text.bmp" << 1;
        QTest::newRow("marker text") << "count.txt" << 0;
        QTest::newRow("broken marker text") << "broken.txt" << 1;
    }
    // Takes two windows from the same start, one by drop and one by menu, and compares what they
    // end with.
    void dropAndMenuAgree()
    {
        QFETCH(QString, name);
        QFETCH(int, errors);
        const bool markers = name.endsWith(".txt");
        WindowFixture byDrop;
        byDrop.ws->addMarker(MarkerClass::G, 7, 7);
        const auto data = fileManagerDrag({path(name)});
        // The drop is accepted for the broken files as well; their failure shows only afterwards,
        // as a recorded error.
        QVERIFY(dragAndDrop(byDrop.view(), data.get()).dropAccepted);

        WindowFixture byMenu;
        byMenu.ws->addMarker(MarkerClass::G, 7, 7);
        // The answer must be set before trigger(), because the command asks for its file while it
        // runs.
        byMenu.prompts.answer(path(name));
        byMenu.action(markers ? "importMarkersAction" : "openImageAction")->trigger();

        QCOMPARE(byDrop.prompts.errors.size(), errors);
        QCOMPARE(byDrop.prompts.errors, byMenu.prompts.errors);
        QCOMPARE(byDrop.window->windowTitle(), byMenu.window->windowTitle());
        QCOMPARE(byDrop.ws->layers().base, byMenu.ws->layers().base);
        QCOMPARE(markerLines(*byDrop.ws), markerLines(*byMenu.ws));
        for (MarkerClass c : AllMarkerClasses)
            QCOMPARE(byDrop.counter(c), byMenu.counter(c));
        // An import adds to the markers already there: G 7 7 stays first and the file's two follow
        // in their order.
        if (name == "count.txt")
            QCOMPARE(markerLines(*byDrop.ws), (QStringList{"G 7 7", "R 10 20", "K 30 15"}));
        // The menu's dialog proposes the dropped file next time, as if it had been chosen there.
        byDrop.prompts.cancel();
        // The dialog is cancelled, so this second run only records the name it proposed.
        byDrop.action(markers ? "importMarkersAction" : "openImageAction")->trigger();
        QCOMPARE(byDrop.prompts.dialogs.last().proposedName, path(name));
    }

    void otherDragsAreRefusedWithoutChange_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("target");
        for (const char *target : {"picture", "counter field"}) {
            for (const char *what : {"unknown file", "two files", "web address", "move only", "text"})
                QTest::addRow("%s on %s", what, target) << QString::fromLatin1(what) << QString::fromLatin1(target);
        }
        // The About box is a dialog of its own, modal while shown: nothing opens behind it.
        QTest::newRow("picture on the About box") << "picture" << "About box";
    }
    void otherDragsAreRefusedWithoutChange()
    {
        QFETCH(QString, what);
        QFETCH(QString, target);
        WindowFixture w;
        w.ws->addMarker(MarkerClass::K, 9, 9);
        // QImage shares its pixels until one copy is written to, so this keeps the raster as it
        // was before the drag.
        const QImage before = w.ws->layers().base;
        std::unique_ptr<QMimeData> data;
        Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        if (what == "picture")
            data = fileManagerDrag({path("small.bmp")});
        else if (what == "unknown file") // a bitmap without extension: no name or signature says picture
            data = fileManagerDrag({path("small")});
        else if (what == "two files")
            data = fileManagerDrag({path("small.bmp"), path("small.JPEG")});
        else if (what == "web address")
            data = filesDrag({QUrl("https://example.org/small.jpg")});
        else if (what == "move only") {
            // The same file is accepted when copying is offered; only the offered actions differ
            // here.
            data = fileManagerDrag({path("small.bmp")});
            actions = Qt::MoveAction;
        } else {
            data = std::make_unique<QMimeData>();
            data->setText(path("small.bmp"));
        }
        const DragResult r = dragAndDrop(part(w, target), data.get(), actions);
        // A refused enter ends dragAndDrop() early, so no drop was sent and the checks below must
        // find the window as it started.
        QVERIFY(!r.enterAccepted);
        QVERIFY(w.prompts.errors.isEmpty());
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
        QCOMPARE(w.ws->layers().base, before);
        QCOMPARE(markerLines(*w.ws), QStringList{"K 9 9"});
    }

    // Text dragged into the size box stays the box's own business, as before.
    void textDragIntoSizeBoxIsTheBoxs()
    {
        WindowFixture w;
        QMimeData text;
        text.setText("3");
        QLineEdit *edit = w.markerSizeBox()->lineEdit();
        // Only the enter event is sent, without a drop: the test asks whether the box still takes
        // the text, not what it does with it.
        QDragEnterEvent enter(edit->rect().center(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(w.window->windowTitle(), "[Empty] - " + WindowFixture::Title);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(FileDropTest)
#include "file_drop_test.moc"
