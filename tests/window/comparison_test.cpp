#include "model/workspace.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/comparison_panel.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

// The reference count the tests compare with: two red markers and a green one.
const QByteArray ReferenceText = "; first count\r\n; Color   X   Y\r\nR 50 50\r\nR 100 50\r\nG 200 100\r\n";

// A shown window on a white 400 x 300 picture, a reference count in a file, and the helpers the
// tests share.
struct Fixture {
    QTemporaryDir dir;
    WindowFixture w;

    Fixture()
    {
        QImage white(400, 300, QImage::Format_RGB888);
        white.fill(Qt::white);
        w.ws->openPicture(white, QString());
        putFileBytes(path("reference.txt"), ReferenceText);
        w.scrollArea()->setFocus();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    MainWindow *window() const { return w.window.get(); }
    PictureView *view() const { return w.view(); }
    ComparisonPanel *panel() const { return w.child<ComparisonPanel>("comparisonPanel"); }
    QTableWidget *table() const { return w.child<QTableWidget>("comparisonTable"); }

    // A click on this picture pixel through the window, as a real mouse's (at actual size).
    void click(Qt::MouseButton button, QPoint picture)
    {
        const QPoint at = view()->mapTo(window(), picture);
        QTest::mouseMove(window()->windowHandle(), at);
        QTest::mousePress(window()->windowHandle(), button, {}, at);
        QTest::mouseRelease(window()->windowHandle(), button, {}, at);
    }
    void compareWith(const QString &name)
    {
        w.prompts.answer(path(name));
        w.action("compareAction")->trigger();
    }
    // The row of the table: window, reference, matched, missed, extra, precision, recall, F1.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int col = 0; col < table()->columnCount(); ++col)
            cells << table()->item(r, col)->text();
        return cells;
    }
    // What the view shows at the left of the ring a comparison draws round this picture point.
    QRgb ringPixel(QPoint centre) const
    {
        QCoreApplication::processEvents();
        const QRect ring = view()->comparisonRing(centre);
        return view()->grab().toImage().pixel(ring.left() + 1, ring.center().y()) | 0xFF000000;
    }
};

constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb White = 0xFFFFFFFF;

} // namespace

// File > "Compare with marker text...", the panel "Comparison" and the rings on the picture,
// through the real window.
class ComparisonTest : public QObject {
    Q_OBJECT
private slots:
    void menuItemsHaveTheirPlaces()
    {
        Fixture f;
        const QList<QAction *> file = f.w.menu("fileMenu")->actions();
        const qsizetype compare = file.indexOf(f.w.action("compareAction"));
        // A group of its own below the file commands, above Exit.
        QVERIFY(file[compare - 1]->isSeparator());
        QVERIFY(file[compare + 1]->isSeparator());
        QCOMPARE(file[compare + 2], f.w.action("exitAction"));
        QVERIFY(file.indexOf(f.w.action("exportMarkersAction")) < compare);
        QCOMPARE(f.w.action("compareAction")->text(), QString("&Compare with marker text..."));
        for (QAction *other : file)
            if (other != f.w.action("compareAction") && !other->isSeparator())
                QVERIFY2(!other->text().contains("&C", Qt::CaseInsensitive), qPrintable(other->text()));
        QVERIFY(!f.w.action("compareAction")->statusTip().isEmpty());
        QVERIFY(f.w.menu("viewMenu")->actions().contains(f.w.action("comparisonPanelAction")));
        QCOMPARE(f.w.action("comparisonPanelAction")->text(), QString("Comparison &panel"));
        QVERIFY(!f.w.action("comparisonPanelAction")->statusTip().isEmpty());
        QVERIFY(f.panel()->isHidden());
        QCOMPARE(f.panel()->windowTitle(), QString("Comparison"));
    }

    void comparisonShowsTableAndRings()
    {
        Fixture f;
        f.click(Qt::LeftButton, {52, 50});   // pairs with R 50 50
        f.click(Qt::LeftButton, {300, 250}); // extra
        QCOMPARE(f.ringPixel({100, 50}), White);
        f.compareWith("reference.txt");
        QCOMPARE(f.w.prompts.dialogs.last().title, QString("Compare with marker text"));
        QVERIFY(f.w.prompts.errors.isEmpty());
        QVERIFY(!f.panel()->isHidden());
        QVERIFY(f.w.action("comparisonPanelAction")->isChecked());
        QCOMPARE(f.w.child<QDoubleSpinBox>("comparisonRadiusBox")->value(), 10.0); // half the marker size
        QCOMPARE(f.row(0), (QStringList{"2", "2", "1", "1", "1", "0.500", "0.500", "0.500"}));
        QCOMPARE(f.row(1), (QStringList{"0", "1", "0", "1", "0", "", "0.000", ""}));
        QCOMPARE(f.row(2), (QStringList{"0", "0", "0", "0", "0", "", "", ""}));
        QCOMPARE(f.row(4), (QStringList{"2", "3", "1", "2", "1", "0.500", "0.333", "0.400"}));
        // The missed ones as rings in their class colour, the extra one in a colour of its own.
        QCOMPARE(f.ringPixel({100, 50}), Red);
        QCOMPARE(f.ringPixel({200, 100}), classColor(MarkerClass::G) | 0xFF000000);
        QCOMPARE(f.ringPixel({300, 250}), PictureView::ExtraRingColor);
        QCOMPARE(f.ringPixel({50, 50}), White);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void followsEveryEdit()
    {
        Fixture f;
        f.compareWith("reference.txt");
        QCOMPARE(f.row(4), (QStringList{"0", "3", "0", "3", "0", "", "0.000", ""}));
        f.click(Qt::LeftButton, {101, 52});
        QCOMPARE(f.row(0), (QStringList{"1", "2", "1", "1", "0", "1.000", "0.500", "0.667"}));
        QCOMPARE(f.ringPixel({100, 50}), White);
        f.w.action("undoAction")->trigger();
        QCOMPARE(f.row(0)[2], QString("0"));
        QCOMPARE(f.ringPixel({100, 50}), Red);
        f.w.action("redoAction")->trigger();
        QCOMPARE(f.row(0)[2], QString("1"));
        // Another class for the marker under the pointer: it no longer pairs with a red one.
        QTest::mouseMove(f.window()->windowHandle(), f.view()->mapTo(f.window(), QPoint(101, 52)));
        QTest::keyClick(f.w.scrollArea(), Qt::Key_G);
        QCOMPARE(f.row(0), (QStringList{"0", "2", "0", "2", "0", "", "0.000", ""}));
        QCOMPARE(f.row(1), (QStringList{"1", "1", "0", "1", "1", "0.000", "0.000", ""}));
        // Dragged onto the green reference marker.
        const QPoint from = f.view()->mapTo(f.window(), QPoint(101, 52));
        const QPoint to = f.view()->mapTo(f.window(), QPoint(199, 101));
        QTest::mousePress(f.window()->windowHandle(), Qt::LeftButton, {}, from);
        QTest::mouseMove(f.window()->windowHandle(), (from + to) / 2);
        QTest::mouseMove(f.window()->windowHandle(), to);
        QTest::mouseRelease(f.window()->windowHandle(), Qt::LeftButton, {}, to);
        QCOMPARE(f.row(1), (QStringList{"1", "1", "1", "0", "0", "1.000", "1.000", "1.000"}));
        QCOMPARE(f.ringPixel({200, 100}), White);
        // Removed with a right click.
        f.click(Qt::RightButton, {199, 101});
        QCOMPARE(f.row(4), (QStringList{"0", "3", "0", "3", "0", "", "0.000", ""}));
    }

    void radiusMatchesAgainAtOnce()
    {
        Fixture f;
        f.click(Qt::LeftButton, {53, 54}); // 5 from R 50 50
        f.compareWith("reference.txt");
        QCOMPARE(f.row(0)[2], QString("1"));
        auto *radius = f.w.child<QDoubleSpinBox>("comparisonRadiusBox");
        radius->setValue(4.5);
        QCOMPARE(f.row(0)[2], QString("0"));
        QCOMPARE(f.ringPixel({53, 54}), PictureView::ExtraRingColor);
        radius->setValue(5);
        QCOMPARE(f.row(0)[2], QString("1"));
    }

    void exportWritesTheTable()
    {
        Fixture f;
        f.click(Qt::LeftButton, {52, 50});
        f.compareWith("reference.txt");
        f.w.prompts.answer(f.path("agreement"));
        QTest::mouseClick(f.w.child<QPushButton>("exportComparisonButton"), Qt::LeftButton);
        QCOMPARE(f.w.prompts.dialogs.last().title, QString("Export comparison"));
        QVERIFY(f.w.prompts.errors.isEmpty());
        QCOMPARE(csvLinesByPython(f.path("agreement.csv")),
                 (QStringList{"class|window|reference|matched|missed|extra|precision|recall|f1|radius",
                              "R|1|2|1|1|0|1.000|0.500|0.667|10", "G|0|1|0|1|0||0.000||10", "B|0|0|0|0|0||||10",
                              "K|0|0|0|0|0||||10", "all|1|3|1|2|0|1.000|0.333|0.500|10"}));
        // A failure of the export shows in the error box, without the wait cursor over it.
        f.w.prompts.answer(f.path("no folder/agreement.csv"));
        QTest::mouseClick(f.w.child<QPushButton>("exportComparisonButton"), Qt::LeftButton);
        QCOMPARE(f.w.prompts.errors.size(), 1);
        QCOMPARE(f.w.prompts.errorsUnderBusyCursor, 0);
    }

    void panelHidesAndClosingEndsTheComparison()
    {
        Fixture f;
        f.compareWith("reference.txt");
        QAction *panelItem = f.w.action("comparisonPanelAction");
        QCOMPARE(panelItem, f.panel()->toggleViewAction()); // as every dock's
        panelItem->trigger();
        QVERIFY(f.panel()->isHidden());
        QVERIFY(!panelItem->isChecked());
        QCOMPARE(f.ringPixel({100, 50}), Red); // hidden, not ended
        panelItem->trigger();
        QVERIFY(!f.panel()->isHidden());
        QVERIFY(f.panel()->close());
        QVERIFY(!panelItem->isChecked());
        QCOMPARE(f.panel()->comparison(), nullptr);
        QCOMPARE(f.ringPixel({100, 50}), White);
        QCOMPARE(f.row(4)[1], QString(""));

        // The button on the panel's title bar closes it too.
        f.compareWith("reference.txt");
        QVERIFY(panelItem->isChecked());
        auto *closeButton = f.panel()->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QVERIFY(f.panel()->isHidden());
        QVERIFY(!panelItem->isChecked());
        QCOMPARE(f.panel()->comparison(), nullptr);
    }

    // Crowded counts (4900 markers 3 pixels apart, each reaching dozens of others) are matched on
    // a worker thread, with progress and Cancel, while the window goes on answering; so is an edit
    // in the crowd.
    void crowdedCountsAreMatchedAside()
    {
        Fixture f;
        std::vector<MarkerCentre> grid;
        QByteArray reference;
        for (int k = 0; k < 4900; ++k) {
            const int x = 20 + 3 * (k % 70), y = 20 + 3 * (k / 70);
            grid.push_back({MarkerClass::R, x, y});
            reference += "R " + QByteArray::number(x + 1) + ' ' + QByteArray::number(y) + "\r\n";
        }
        putFileBytes(f.path("crowd.txt"), reference);
        f.w.ws->addMarkers(grid, Workspace::AddedMarkers::Imported);
        f.compareWith("reference.txt"); // small: matched at once
        QVERIFY(!f.panel()->isComparing());
        QCOMPARE(f.row(4)[1], QString("3"));
        f.compareWith("crowd.txt");
        QVERIFY(f.w.prompts.errors.isEmpty());
        QVERIFY(f.panel()->isComparing());
        QCOMPARE(f.row(4)[1], QString("")); // the other reference's comparison is gone
        QVERIFY(!f.view()->grab().isNull()); // and the view does not draw it
        QVERIFY(f.w.child<QProgressBar>("comparisonProgress")->isVisible());
        QVERIFY(f.w.child<QPushButton>("cancelComparisonButton")->isVisible());
        QVERIFY(!f.w.child<QPushButton>("exportComparisonButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel()->isComparing(), 60000);
        QVERIFY(!f.w.child<QProgressBar>("comparisonProgress")->isVisible());
        QCOMPARE(f.row(4).mid(0, 5), (QStringList{"4900", "4900", "4900", "0", "0"}));
        QVERIFY(f.panel()->comparison()->isComplete());

        // A right click in the crowd removes a marker; its group is matched again aside.
        f.click(Qt::RightButton, {80, 80});
        QCOMPARE(f.w.ws->store().markerCount(), 4899);
        QVERIFY(f.panel()->isComparing());
        QCOMPARE(f.row(4)[0], QString("4899"));
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel()->isComparing(), 60000);
        QCOMPARE(f.row(4).mid(0, 5), (QStringList{"4899", "4900", "4899", "1", "0"}));
        QVERIFY(f.panel()->comparison()->isComplete());
        // Edits while it runs are matched when it ends.
        f.click(Qt::RightButton, {100, 100});
        f.click(Qt::RightButton, {120, 120});
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel()->isComparing(), 60000);
        QCOMPARE(f.row(4).mid(0, 5), (QStringList{"4897", "4900", "4897", "3", "0"}));
        QVERIFY(f.panel()->comparison()->isComplete());

        // Cancel ends the comparison.
        f.w.child<QDoubleSpinBox>("comparisonRadiusBox")->setValue(12);
        QVERIFY(f.panel()->isComparing());
        QTest::mouseClick(f.w.child<QPushButton>("cancelComparisonButton"), Qt::LeftButton);
        QVERIFY(!f.panel()->isComparing());
        QCOMPARE(f.panel()->comparison(), nullptr);
        QCOMPARE(f.w.child<QLabel>("comparisonStatus")->text(), QString("Comparison cancelled."));
        QCOMPARE(f.row(4)[0], QString(""));
        QVERIFY(!f.w.child<QPushButton>("cancelComparisonButton")->isVisible());
    }

    void unreadableReferenceChangesNothing()
    {
        Fixture f;
        f.compareWith("missing.txt");
        QCOMPARE(f.w.prompts.errors.size(), 1);
        QVERIFY(f.w.prompts.errors[0].second.startsWith("File not found"));
        QCOMPARE(f.w.prompts.errorsUnderBusyCursor, 0);
        QVERIFY(f.panel()->isHidden());
        QCOMPARE(f.panel()->comparison(), nullptr);
        putFileBytes(f.path("malformed.txt"), "R 1 2\r\nG x 3\r\n");
        f.compareWith("malformed.txt");
        QVERIFY(f.w.prompts.errors[1].second.startsWith("Invalid numeric input"));
        QCOMPARE(f.panel()->comparison(), nullptr);
        // Cancelled: nothing.
        f.w.prompts.cancel();
        f.w.action("compareAction")->trigger();
        QCOMPARE(f.panel()->comparison(), nullptr);
    }

    // The panel opens showing every column whole, Precision, Recall and F1 included.
    void panelShowsEveryColumn()
    {
        Fixture f;
        f.click(Qt::LeftButton, {52, 50});
        f.compareWith("reference.txt");
        QTableWidget *table = f.table();
        const QAbstractItemView *items = table;
        QHeaderView *header = table->horizontalHeader();
        auto everyColumnShows = [&] {
            for (int column = 0; column < table->columnCount(); ++column)
                if (header->sectionSize(column) < std::max(header->sectionSizeHint(column), items->sizeHintForColumn(column)))
                    return false;
            return header->length() <= table->viewport()->width();
        };
        QTRY_VERIFY(everyColumnShows());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    }

    // A comparison belongs to the picture it was made on: opening another ends it, rings, legend
    // and panel.
    void anotherPictureEndsTheComparison()
    {
        Fixture f;
        f.compareWith("reference.txt");
        QCOMPARE(f.ringPixel({100, 50}), Red);
        QImage other(500, 400, QImage::Format_RGB888);
        other.fill(Qt::white);
        f.w.ws->openPicture(other, f.path("other.bmp"));
        QCOMPARE(f.panel()->comparison(), nullptr);
        QVERIFY(f.panel()->isHidden());
        QVERIFY(!f.w.action("comparisonPanelAction")->isChecked());
        QVERIFY(f.w.child<QWidget>("comparisonLegend")->isHidden());
        QCOMPARE(f.ringPixel({100, 50}), White);
        // A new comparison on it starts afresh.
        f.compareWith("reference.txt");
        QCOMPARE(f.row(4), (QStringList{"0", "3", "0", "3", "0", "", "0.000", ""}));
        QVERIFY(!f.panel()->isHidden());
    }

    // The comparison's legend names the three kinds of marks in their colours, in the corner of
    // the picture's area while the comparison is drawn; a click there still reaches the picture.
    void legendExplainsTheMarks()
    {
        Fixture f;
        QImage big(2000, 1500, QImage::Format_RGB888);
        big.fill(Qt::white);
        f.w.ws->openPicture(big, QString());
        auto *legend = f.w.child<QWidget>("comparisonLegend");
        QVERIFY(legend->isHidden());
        f.compareWith("reference.txt");
        QVERIFY(legend->isVisible());
        QCOMPARE(f.w.child<QLabel>("legendMatched")->text(), QString("Matched: joined by a line"));
        QCOMPARE(f.w.child<QLabel>("legendMissed")->text(), QString("Missed: in the reference only"));
        QCOMPARE(f.w.child<QLabel>("legendExtra")->text(), QString("Extra: in the window only"));
        QWidget *viewport = f.w.scrollArea()->viewport();
        QTRY_COMPARE(legend->geometry().bottomRight(), viewport->rect().bottomRight() - QPoint(6, 6));
        // Its colours are those of the marks: the extra ring's colour is there.
        const QImage shown = legend->grab().toImage();
        bool extraColour = false;
        for (int y = 0; y < shown.height() && !extraColour; ++y)
            for (int x = 0; x < shown.width() && !extraColour; ++x)
                extraColour = (shown.pixel(x, y) | 0xFF000000) == PictureView::ExtraRingColor;
        QVERIFY(extraColour);
        // It follows the corner when the window grows.
        f.window()->resize(f.window()->width() + 50, f.window()->height() + 30);
        QTRY_COMPARE(legend->geometry().bottomRight(), viewport->rect().bottomRight() - QPoint(6, 6));
        const QPoint under = f.view()->mapFrom(viewport, legend->geometry().center());
        f.click(Qt::LeftButton, under);
        QCOMPARE(f.w.ws->store().markerCount(), 1);
        QCOMPARE(f.w.ws->store().centre(0), under);
        QVERIFY(f.panel()->close());
        QVERIFY(legend->isHidden());
    }

    // The wheel over the table scrolls nothing else; over the radius box it changes nothing.
    void wheelOverThePanelLeavesThePictureAndTheRadius()
    {
        Fixture f;
        QImage tall(300, 3000, QImage::Format_RGB888);
        tall.fill(Qt::white);
        f.w.ws->openPicture(tall, QString());
        f.compareWith("reference.txt");
        f.w.scrollArea()->setFocus();
        auto *radius = f.w.child<QDoubleSpinBox>("comparisonRadiusBox");
        for (QWidget *over : {static_cast<QWidget *>(radius), f.table()->viewport(), static_cast<QWidget *>(f.panel())}) {
            const QPoint at = over->rect().center();
            QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(over, &wheel);
            QCOMPARE(f.w.scrollArea()->verticalScrollBar()->value(), 0);
            QCOMPARE(radius->value(), 10.0);
        }
    }

    void savedPicturesHoldNoRings()
    {
        Fixture f;
        f.click(Qt::LeftButton, {52, 50});
        f.w.prompts.answer(f.path("before.bmp"));
        f.w.action("saveImageAction")->trigger();
        f.compareWith("reference.txt");
        f.w.prompts.answer(f.path("after.bmp"));
        f.w.action("saveImageAction")->trigger();
        QVERIFY(f.w.prompts.errors.isEmpty());
        QCOMPARE(fileBytes(f.path("after.bmp")), fileBytes(f.path("before.bmp")));
    }
};

// The docks open beside the picture, the window growing where the screen has room, as on a desktop.
int main(int argc, char **argv)
{
    useDesktopSizedScreen();
    QApplication app(argc, argv);
    ComparisonTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "comparison_test.moc"
