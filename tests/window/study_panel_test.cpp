#include "support/encoded_pictures.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/study_panel.h"
#include "controllers/study_session.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/native_name.h"

#include <cstdio>
#include <unistd.h>

using namespace spotra;

namespace {

// The table's rows as shown, top to bottom: the name and the numbers, "|"-separated.
QStringList shownRows(QTableView *table)
{
    QStringList rows;
    QAbstractItemModel *model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join('|'));
    }
    return rows;
}

// The row of the table showing this name, or -1.
int rowShowing(QTableView *table, const QString &name)
{
    for (int r = 0; r < table->model()->rowCount(); ++r)
        if (table->model()->index(r, 0).data().toString() == name)
            return r;
    return -1;
}

QString selectedName(QTableView *table)
{
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.first().data().toString() : QString();
}

} // namespace

class StudyPanelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

    StudyPanel *panel(WindowFixture &w) { return w.child<StudyPanel>("studyPanel"); }
    QTableView *table(WindowFixture &w) { return w.child<QTableView>("studyTable"); }

    void openStudy(WindowFixture &w)
    {
        w.prompts.answer(m_folder);
        w.action("openFolderAction")->trigger();
        QVERIFY(w.prompts.errors.isEmpty());
    }

private slots:
    void init()
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Spotra", "Spotra").clear();
        m_folder = m_dir.filePath(QString("study-%1").arg(QRandomGenerator::global()->generate()));
        QVERIFY(QDir().mkpath(m_folder + "/spotra-counts"));
        putShadedPicture(m_folder + "/c10.jpg.bmp", 10);
        putShadedPicture(m_folder + "/c2.bmp", 20);
        putShadedPicture(m_folder + "/c1.bmp", 30);
        putFileBytes(m_folder + "/spotra-counts/c1.bmp.txt", "R 1 1\r\nR 2 2\r\nK 3 3\r\n");
        putFileBytes(m_folder + "/spotra-counts/c10.jpg.bmp.txt", "G 1 1\r\n");
    }

    void panelListsTheStudy()
    {
        WindowFixture w;
        QAction *toggle = w.action("studyPanelAction");
        QCOMPARE(toggle->text(), QString("&Study panel"));
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!panel(w)->isVisible());
        openStudy(w);
        QVERIFY(panel(w)->isVisible());
        QCOMPARE(panel(w)->windowTitle(), QString("Study"));
        QVERIFY(toggle->isEnabled() && toggle->isChecked());
        QCOMPARE(shownRows(table(w)),
                 QStringList({"c1.bmp|2|0|0|1|3", "c2.bmp|||||", "c10.jpg.bmp|0|1|0|0|1", "Total|2|1|0|1|4"}));
        QCOMPARE(selectedName(table(w)), QString("c2.bmp")); // the first picture without a count
        QCOMPARE(w.child<QLabel>("studyCountFolder")->text(), "Counts are kept in " + m_folder + "/spotra-counts");

        // A picture without a count is drawn apart.
        QAbstractItemModel *model = table(w)->model();
        QVERIFY(model->index(1, 0).data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(!model->index(0, 0).data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(model->index(1, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());

        // View > Study panel hides and shows it.
        toggle->trigger();
        QVERIFY(!panel(w)->isVisible());
        toggle->trigger();
        QVERIFY(panel(w)->isVisible());

        // Open image closes the study, and the panel with it.
        w.window->openImageFile(m_folder + "/c1.bmp");
        QVERIFY(!panel(w)->isVisible());
        QVERIFY(!toggle->isEnabled());
    }

    // The open picture's numbers follow its markers, a few times a second at most, as changes of
    // its row and the totals, never as a reset.
    void liveNumbersAreThrottled()
    {
        WindowFixture w;
        openStudy(w);
        QAbstractItemModel *source = panel(w)->tableModel();
        QSignalSpy resets(source, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(source, &QAbstractItemModel::layoutChanged);
        QSignalSpy changes(source, &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 200; ++i)
            w.ws->addMarker(MarkerClass::B, 1 + i % 30, 1 + i % 20);
        QCOMPARE(changes.size(), 0); // gathered, not passed on one by one
        QTRY_COMPARE(changes.size(), 2); // the picture's row and the totals row
        QTest::qWait(2 * StudyTableModel::UpdateIntervalMs); // and nothing more
        QCOMPARE(shownRows(table(w)).at(1), QString("c2.bmp|0|0|200|0|200"));
        QCOMPARE(shownRows(table(w)).at(3), QString("Total|2|1|200|1|204"));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(changes.size(), 2);
        for (const QList<QVariant> &change : changes) {
            const QModelIndex from = change.at(0).toModelIndex(), to = change.at(1).toModelIndex();
            QCOMPARE(from.row(), to.row());
        }
    }

    // A picture whose name is not UTF-8 (a Latin-1 "é") is a row like any other, shown with
    // U+FFFD, counted from the count file of its bytes, and opens.
    void nameThatIsNotUtf8IsListedAndOpens()
    {
        const QByteArray folder = QFile::encodeName(m_folder);
        const QByteArray raw = "c\xe9.bmp";
        QCOMPARE(::rename((folder + "/c2.bmp").constData(), (folder + '/' + raw).constData()), 0);
        QCOMPARE(::rename((folder + "/spotra-counts/c1.bmp.txt").constData(),
                          (folder + "/spotra-counts/" + raw + ".txt").constData()), 0);
        // Qt lists no such name, so the temporary folder cannot remove them: they go here.
        struct RawFiles {
            QList<QByteArray> paths;
            ~RawFiles()
            {
                for (const QByteArray &path : paths)
                    ::unlink(path.constData());
            }
        } rawFiles{{folder + '/' + raw, folder + "/spotra-counts/" + raw + ".txt"}};

        WindowFixture w;
        openStudy(w);
        QTableView *view = table(w);
        const QString shown = QString::fromUtf8("c\xef\xbf\xbd.bmp");
        const int row = rowShowing(view, shown);
        QVERIFY2(row >= 0, qPrintable(shownRows(view).join('\n')));
        QCOMPARE(shownRows(view).at(row), shown + "|2|0|0|1|3");
        QCOMPARE(shownRows(view).last(), QString("Total|2|1|0|1|4"));

        view->setFocus();
        view->selectRow(row);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.prompts.errors, {});
        QCOMPARE(nativeName(w.ws->pictureFileName()), folder + '/' + raw);
        QCOMPARE(w.window->windowTitle(), m_folder + '/' + shown + " - " + WindowFixture::Title);
        QCOMPARE(w.counter(MarkerClass::R), QString("2"));
        QCOMPARE(w.counter(MarkerClass::K), QString("1"));
    }

    void doubleClickAndEnterOpenAPicture()
    {
        WindowFixture w;
        openStudy(w);
        QTableView *view = table(w);
        const QRect c10 = view->visualRect(view->model()->index(2, 0));
        // Through the window, as the platform delivers a real double click.
        const QPoint at = view->viewport()->mapTo(w.window.get(), c10.center());
        QTest::mouseDClick(w.window->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c10.jpg.bmp");
        QCOMPARE(selectedName(view), QString("c10.jpg.bmp"));
        QCOMPARE(w.counter(MarkerClass::G), QString("1"));

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c1.bmp");
        QCOMPARE(w.counter(MarkerClass::R), QString("2"));

        // The totals row opens nothing.
        const QRect totals = view->visualRect(view->model()->index(3, 0));
        QTest::mouseDClick(w.window->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(w.window.get(), totals.center()));
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c1.bmp");
        QVERIFY(w.prompts.errors.isEmpty());
    }

    // The table follows the folder while the study is open, and no count leaves the totals unseen:
    // a renamed picture keeps its count, a removed one that has a count stays as a row marked gone.
    void panelFollowsTheFolder()
    {
        WindowFixture w;
        openStudy(w);
        QTableView *view = table(w);
        QVERIFY(QFile::rename(m_folder + "/c1.bmp", m_folder + "/a1.bmp"));
        QTRY_COMPARE(shownRows(view).first(), QString("a1.bmp|2|0|0|1|3"));
        QVERIFY(QFile::remove(m_folder + "/c10.jpg.bmp"));
        putShadedPicture(m_folder + "/c5.bmp", 50);
        QTRY_COMPARE(shownRows(view), QStringList({"a1.bmp|2|0|0|1|3", "c2.bmp|||||", "c5.bmp|||||",
                                                   "c10.jpg.bmp (picture gone)|0|1|0|0|1", "Total|2|1|0|1|4"}));
        QCOMPARE(selectedName(view), QString("c2.bmp"));
        const QModelIndex gone = view->model()->index(3, 0);
        QCOMPARE(gone.data(Qt::ToolTipRole).toString(), "The picture is no longer in the study folder; its count stays in " +
                                                            m_folder + "/spotra-counts/c10.jpg.bmp.txt");
        QVERIFY(gone.data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(w.prompts.errors.isEmpty());

        // The gone row is passed over by the keys, and said when chosen.
        QTest::keyClick(w.scrollArea(), Qt::Key_PageDown);
        QTest::keyClick(w.scrollArea(), Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c5.bmp");
        QVERIFY(w.prompts.errors.isEmpty());
        emit view->activated(gone);
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.prompts.errors.last().second.startsWith("The picture " + m_folder + "/c10.jpg.bmp is no longer"));
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c5.bmp");
    }

    // A picture that cannot be read is passed over by Page Down, said once, and its row marked with
    // the reason as tool tip.
    void unreadablePictureIsMarked()
    {
        QByteArray noise(3000, Qt::Uninitialized);
        QRandomGenerator random(11);
        for (char &c : noise)
            c = char(random.bounded(256));
        putFileBytes(m_folder + "/c3.png", noise);
        WindowFixture w;
        openStudy(w);
        QTableView *view = table(w);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c2.bmp");
        QTest::keyClick(w.scrollArea(), Qt::Key_PageDown);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c10.jpg.bmp");
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY(w.prompts.errors.last().second.startsWith("The picture " + m_folder + "/c3.png cannot be read and is passed over: "));
        QTRY_COMPARE(shownRows(view).at(2), QString("c3.png (cannot be read)|||||"));
        const QModelIndex row = view->model()->index(2, 0);
        QVERIFY(row.data(Qt::ToolTipRole).toString().startsWith("The picture cannot be read: "));
        QVERIFY(row.data(Qt::ForegroundRole).isValid());
        QCOMPARE(selectedName(view), QString("c10.jpg.bmp"));
        QTest::keyClick(w.scrollArea(), Qt::Key_PageUp);
        QCOMPARE(w.ws->pictureFileName(), m_folder + "/c2.bmp");
        QCOMPARE(w.prompts.errors.size(), 1); // said once
    }

    // A click on a column's header sorts by it, both ways; the totals row stays last.
    void sortingByAnyColumn()
    {
        WindowFixture w;
        openStudy(w);
        QTableView *view = table(w);
        QHeaderView *header = view->horizontalHeader();
        auto clickHeader = [&](int column) {
            const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        clickHeader(StudyTableModel::Total);
        QStringList rows = shownRows(view);
        QCOMPARE(rows, QStringList({"c2.bmp|||||", "c10.jpg.bmp|0|1|0|0|1", "c1.bmp|2|0|0|1|3", "Total|2|1|0|1|4"}));
        clickHeader(StudyTableModel::Total);
        rows = shownRows(view);
        QCOMPARE(rows, QStringList({"c1.bmp|2|0|0|1|3", "c10.jpg.bmp|0|1|0|0|1", "c2.bmp|||||", "Total|2|1|0|1|4"}));
        QCOMPARE(selectedName(view), QString("c2.bmp"));
        clickHeader(StudyTableModel::Name);
        QCOMPARE(shownRows(view).first(), QString("c1.bmp|2|0|0|1|3"));
        QCOMPARE(shownRows(view).last(), QString("Total|2|1|0|1|4"));

        // Sorted by the count that changes, the open picture's row moves and stays selected.
        clickHeader(StudyTableModel::B);
        for (int i = 0; i < 5; ++i)
            w.ws->addMarker(MarkerClass::B, 3, 3);
        QTRY_COMPARE(rowShowing(view, "c2.bmp"), 2);
        QCOMPARE(selectedName(view), QString("c2.bmp"));
        QCOMPARE(shownRows(view).last(), QString("Total|2|1|5|1|9"));
    }

    // The panel opens wide enough for its columns: every header and name whole, the folder's line
    // not one word a line. The size and place the user gives it are kept to the next start.
    void panelOpensWideEnoughAndKeepsItsSizeAndPlace()
    {
        int keptWidth = 0;
        {
            WindowFixture w;
            openStudy(w);
            QTableView *view = table(w);
            const QAbstractItemView *items = view;
            QHeaderView *header = view->horizontalHeader();
            auto columnsShowWhole = [&] {
                for (int column = 0; column < StudyTableModel::ColumnCount; ++column)
                    if (header->sectionSize(column) < std::max(header->sectionSizeHint(column), items->sizeHintForColumn(column)))
                        return false;
                return header->length() <= view->viewport()->width();
            };
            QTRY_VERIFY(columnsShowWhole());
            QVERIFY(header->isVisible());
            QVERIFY(header->sectionSize(StudyTableModel::Name) > view->fontMetrics().horizontalAdvance("c10.jpg.bmp"));
            auto *folder = w.child<QLabel>("studyCountFolder");
            QVERIFY2(folder->height() <= 4 * folder->fontMetrics().lineSpacing(), qPrintable(QString::number(folder->height())));

            // The user moves it to the left and makes it a little narrower.
            w.window->addDockWidget(Qt::LeftDockWidgetArea, panel(w));
            QTest::qWait(20);
            keptWidth = panel(w)->width() - 30;
            w.window->resizeDocks({panel(w)}, {keptWidth}, Qt::Horizontal);
            QTRY_COMPARE(panel(w)->width(), keptWidth);
            QVERIFY(w.window->close());
        }
        WindowFixture w;
        w.window->restoreWindowPlacement();
        QVERIFY(panel(w)->isHidden()); // until a study opens
        openStudy(w);
        QCOMPARE(w.window->dockWidgetArea(panel(w)), Qt::LeftDockWidgetArea);
        QTRY_COMPARE(panel(w)->width(), keptWidth);
        QTest::qWait(50); // and it stays so
        QCOMPARE(panel(w)->width(), keptWidth);
    }

    // A "spotra-counts" that is a link is left alone: the panel says so and where the counts go
    // instead, and nothing reaches the folder the link names.
    void countFolderThatIsALinkIsSaid()
    {
        QTemporaryDir outside;
        QVERIFY(QDir(m_folder + "/spotra-counts").removeRecursively());
        QVERIFY(QFile::link(outside.path(), m_folder + "/spotra-counts"));
        WindowFixture w;
        openStudy(w);
        const QString text = w.child<QLabel>("studyCountFolder")->text();
        const QString lead = "The study's spotra-counts is a link or no folder and is left alone; counts are kept in ";
        QVERIFY2(text.startsWith(lead), qPrintable(text));
        const QString countFolder = text.mid(lead.size());
        QVERIFY(countFolder.contains("/studies/"));
        w.ws->addMarker(MarkerClass::B, 5, 5);
        QVERIFY(w.window->close());
        QVERIFY(fileBytes(countFolder + "/" + w.ws->pictureFileName().section('/', -1) + ".txt").endsWith("\r\nB 5 5\r\n"));
        QVERIFY(QDir(outside.path()).isEmpty());
    }

    // The wheel scrolls the list under the pointer, whichever control has the focus.
    void wheelScrollsTheListUnderThePointer()
    {
        const QString many = m_dir.filePath(QString("many-%1").arg(QRandomGenerator::global()->generate()));
        QVERIFY(QDir().mkpath(many));
        for (int i = 0; i < 60; ++i)
            putShadedPicture(many + QString("/p%1.bmp").arg(i), i);
        WindowFixture w;
        w.prompts.answer(many);
        w.action("openFolderAction")->trigger();
        QTableView *view = table(w);
        view->scrollToTop();
        QCoreApplication::processEvents();
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        w.scrollArea()->setFocus();
        const QPoint at = view->viewport()->rect().center();
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.scrollArea()));
    }
};

// The docks open beside the picture, the window growing where the screen has room, as on a desktop.
int main(int argc, char **argv)
{
    useDesktopSizedScreen();
    QApplication app(argc, argv);
    StudyPanelTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "study_panel_test.moc"
