/*
 * Drives a real window with synthetic mouse and key events and menu actions, then checks what
 * reached the workspace: regions, markers, scale and the text of the next undo step. Each test
 * gets a new window from init, while the temporary folder lasts for the whole run, so the tests
 * use different file names in it. The pointer helpers take picture pixels and go through onScreen,
 * so expected corners are written in the same numbers as the drags. File prompts are answered in
 * advance, before the action that asks is triggered.
 */
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/regions_feature.h"
#include "window/regions_panel.h"
#include "workspace_files/regions_geojson.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace spotra;

// The region tools through real pointer and key events, the regions panel, the scale and the
// regions' files in the window.
class RegionsWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<WindowFixture> m_w;

    Workspace &ws() const { return *m_w->ws; }
    RegionsFeature &regions() const { return m_w->window->regions(); }
    // Events go to the native window rather than to a widget, so Qt itself finds the widget under
    // the pointer, and positions must be in window coordinates.
    QWindow *handle() const { return m_w->window->windowHandle(); }
    // The middle of the screen pixels that show this picture pixel, in window coordinates.
    QPoint onScreen(QPoint picture) const
    {
        const Zoom &zoom = m_w->view()->zoom();
        // Both ends are mapped so that the result stays inside the pixel at a larger zoom. If the
        // pixel covers screen columns 400 to 403, start is 400 and end 404, and (400 + 404 - 1) /
        // 2 = 401.5 rounds to 402.
        const QPoint start = zoom.toScreen(picture);
        const QPoint end = zoom.toScreen(picture + QPoint(1, 1));
        return m_w->view()->mapTo(m_w->window.get(), (start + end - QPoint(1, 1)) / 2);
    }
    void press(QPoint picture) { QTest::mousePress(handle(), Qt::LeftButton, {}, onScreen(picture)); }
    void release(QPoint picture) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, onScreen(picture)); }
    void move(QPoint picture) { QTest::mouseMove(handle(), onScreen(picture)); }
    void click(QPoint picture)
    {
        move(picture);
        press(picture);
        release(picture);
    }
    void drag(QPoint from, QPoint to)
    {
        // The pointer passes through the midpoint, (100, 65) for a drag from (50, 40) to (150,
        // 90), so the tool sees a move under way before the one that ends it.
        move(from);
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }
    void choose(const char *tool) { m_w->action(tool)->trigger(); }
    // Row 0 is the whole picture, and region i is in row i + 1.
    QString panelText(int row, int column) const
    {
        const RegionsTableModel &model = regions().panel().regionsModel();
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    // The wait runs the event loop for a moment so that delayed work can finish, and the second
    // call delivers what that work posted. The panel's figures are read only after this.
    void settle() const { QTest::qWait(1); QCoreApplication::processEvents(); }

private slots:
    // QTest calls this before each test and cleanup after it, so no marker, region, chosen tool or
    // undo step carries over.
    void init()
    {
        m_w = std::make_unique<WindowFixture>();
        m_w->scrollArea()->setFocus();
    }
    void cleanup() { m_w.reset(); }

    void withNoRegionToolAClickPlacesAMarker()
    {
        click({100, 100});
        QCOMPARE(ws().store().markerCount(), 1);
        QVERIFY(ws().regions().empty());
    }

    void rectangleByDrag()
    {
        choose("rectangleToolAction");
        drag({50, 40}, {150, 90});
        QCOMPARE(ws().store().markerCount(), 0);
        QCOMPARE(ws().regions().size(), size_t(1));
        QCOMPARE(ws().regions()[0].name, QStringLiteral("Region 1"));
        QCOMPARE(ws().regions()[0].corners, rectangleCorners({50, 40}, {150, 90}));
        QCOMPARE(ws().history().undoText(), QStringLiteral("add region"));
        ws().undo();
        QVERIFY(ws().regions().empty());
    }

    void ellipseByDrag()
    {
        choose("ellipseToolAction");
        drag({100, 100}, {300, 200});
        QCOMPARE(ws().regions().size(), size_t(1));
        QCOMPARE(ws().regions()[0].shape, RegionShape::Ellipse);
        QCOMPARE(ws().regions()[0].corners, ellipseCorners({QPointF(100, 100), QPointF(300, 200)}));
    }

    void polygonByClicks()
    {
        choose("polygonToolAction");
        click({10, 10});
        click({200, 10});
        click({300, 300});
        click({250, 320});
        QTest::keyClick(m_w->scrollArea(), Qt::Key_Backspace); // takes back (250, 320)
        // The pointer rests away from the last corner when Return closes the polygon; its place
        // must not become a fourth corner.
        move({10, 200});
        QTest::keyClick(m_w->scrollArea(), Qt::Key_Return);
        QCOMPARE(ws().regions().size(), size_t(1));
        QCOMPARE(ws().regions()[0].corners, (std::vector<QPointF>{{10, 10}, {200, 10}, {300, 300}}));

        // A double click closes too.
        click({400, 10});
        click({500, 10});
        move({500, 100});
        // The double click brings two presses at (500, 100), yet that corner must be there once.
        // The tool stayed chosen after the first polygon, so these clicks belong to a second one.
        QTest::mouseDClick(handle(), Qt::LeftButton, {}, onScreen({500, 100}));
        QCOMPARE(ws().regions().size(), size_t(2));
        QCOMPARE(ws().regions()[1].corners, (std::vector<QPointF>{{400, 10}, {500, 10}, {500, 100}}));
        QCOMPARE(ws().regions()[1].name, QStringLiteral("Region 2"));
    }

    void escapeDropsThenGoesBackToMarkers()
    {
        choose("polygonToolAction");
        click({10, 10});
        click({100, 10});
        // With corners already set, Escape drops them and keeps the tool; the next Escape, with
        // nothing under way, goes back to the markers.
        QTest::keyClick(m_w->scrollArea(), Qt::Key_Escape);
        QVERIFY(ws().regions().empty());
        QVERIFY(m_w->action("polygonToolAction")->isChecked());
        QTest::keyClick(m_w->scrollArea(), Qt::Key_Escape);
        QVERIFY(m_w->action("markersToolAction")->isChecked());
        click({50, 50});
        QCOMPARE(ws().store().markerCount(), 1);
    }

    void refusedRegionSaysWhy()
    {
        choose("rectangleToolAction");
        // The drag is 100 pixels wide but 0 high, so neither a region nor an undo step may come of
        // it.
        drag({50, 40}, {150, 40});
        QVERIFY(ws().regions().empty());
        QVERIFY(!ws().history().canUndo());
    }

    void freehandByDrag()
    {
        choose("freehandToolAction");
        move({10, 10});
        press({10, 10});
        for (const QPoint p : {QPoint(60, 12), QPoint(110, 60), QPoint(60, 110), QPoint(12, 60)})
            move(p);
        release({12, 60});
        QCOMPARE(ws().regions().size(), size_t(1));
        QCOMPARE(ws().regions()[0].shape, RegionShape::Freehand);
        // The press gives one corner and the four moves one each, 1 + 4 = 5; the release at the
        // last point (12, 60) adds none.
        QCOMPARE(ws().regions()[0].corners.size(), size_t(5));
    }

    void moveReshapeAndDelete()
    {
        ws().loadRegions({{.name = "A", .shape = RegionShape::Rectangle, .corners = rectangleCorners({100, 100}, {200, 200})}},
                         std::nullopt);
        // The tool for new rectangles stays chosen throughout, so the place of a press decides: on
        // an outline or a chosen region's corner it edits instead of drawing.
        choose("rectangleToolAction");
        // A press on the outline chooses and moves it.
        drag({150, 100}, {170, 130});
        // The drag is by (20, 30), so (100, 100) becomes (120, 130) and (200, 200) becomes (220,
        // 230).
        QCOMPARE(ws().regions()[0].corners, rectangleCorners({120, 130}, {220, 230}));
        QCOMPARE(ws().history().undoText(), QStringLiteral("move region"));
        // A chosen region's corner reshapes it.
        drag({220, 230}, {260, 250});
        // Corner 2 is the one opposite the first, at (220, 230) after the move. The region is
        // still chosen from that move, so this press reshapes it.
        QCOMPARE(ws().regions()[0].corners[2], QPointF(260, 250));
        QCOMPARE(ws().history().undoText(), QStringLiteral("reshape region"));
        QTest::keyClick(m_w->scrollArea(), Qt::Key_Delete);
        QVERIFY(ws().regions().empty());
        QCOMPARE(ws().history().undoText(), QStringLiteral("remove region"));
        ws().undo();
        ws().undo();
        ws().undo();
        QCOMPARE(ws().regions()[0].corners, rectangleCorners({100, 100}, {200, 200}));
    }

    void panelFollowsMarkersAndRegions()
    {
        QVERIFY(!regions().panel().isVisible());
        m_w->action("regionsPanelAction")->trigger();
        QVERIFY(regions().panel().isVisible());
        ws().loadRegions({{.name = "Left", .corners = rectangleCorners({0, 0}, {100, 100})}}, std::nullopt);
        // One click inside, one on the right edge, one outside: the whole picture counts 3 and the
        // region 2, since a marker on the outline belongs to it.
        click({50, 50});
        click({100, 20}); // on the outline
        click({300, 20});
        settle();
        QCOMPARE(panelText(0, RegionsTableModel::Total), QStringLiteral("3"));
        QCOMPARE(panelText(1, RegionsTableModel::Name), QStringLiteral("Left"));
        QCOMPARE(panelText(1, RegionsTableModel::Total), QStringLiteral("2"));
        QCOMPARE(panelText(1, RegionsTableModel::AreaPx), QStringLiteral("10000"));
        // Without a scale, per megapixel: 2 in 0.01 MP.
        QCOMPARE(panelText(1, RegionsTableModel::TotalDensity), QStringLiteral("200"));
        // No marker or region changes here, so the new density shows that the panel follows the
        // scale on its own.
        ws().setScale(PictureScale{.pixelWidth = 10, .pixelHeight = 10, .unit = LengthUnit::Micrometre});
        settle();
        // 10000 pixels of 100 um2 are 1 mm2.
        QCOMPARE(panelText(1, RegionsTableModel::TotalDensity), QStringLiteral("2"));
        // Renamed in the panel, one step.
        QVERIFY(regions().panel().regionsModel().setData(regions().panel().regionsModel().index(1, 0), "Cortex",
                                                         Qt::EditRole));
        QCOMPARE(ws().regions()[0].name, QStringLiteral("Cortex"));
        QCOMPARE(ws().history().undoText(), QStringLiteral("rename region"));
    }

    void setScaleFromAKnownLength()
    {
        // The trigger below does not return until the dialog closes, so the dialog is filled in by
        // a timer set beforehand, which fires while the dialog is open.
        QTimer::singleShot(0, this, [this] {
            ScaleDialog &dialog = regions().scaleDialog();
            dialog.fromLength->setChecked(true);
            dialog.pixels->setValue(400);
            // 100 micrometres over 400 pixels are 0.25 a pixel, for width and height alike.
            dialog.length->setValue(100);
            dialog.lengthUnit->setCurrentIndex(dialog.lengthUnit->findData(int(LengthUnit::Micrometre)));
            dialog.accept();
        });
        m_w->action("setScaleAction")->trigger();
        QCOMPARE(ws().scale(), std::optional(PictureScale{.pixelWidth = 0.25, .pixelHeight = 0.25, .unit = LengthUnit::Micrometre}));
        QCOMPARE(ws().history().undoText(), QStringLiteral("set scale"));
        m_w->action("removeScaleAction")->trigger();
        QCOMPARE(ws().scale(), std::nullopt);
        ws().undo();
        QVERIFY(ws().scale().has_value());
    }

    void regionsFilesRoundTrip()
    {
        ws().loadRegions({{.name = "A", .corners = rectangleCorners({0, 0}, {10, 10})}},
                         PictureScale{.pixelWidth = 2, .pixelHeight = 2, .unit = LengthUnit::Millimetre});
        const QString file = m_dir.filePath("regions.geojson");
        m_w->prompts.answer(file);
        m_w->action("exportRegionsAction")->trigger();
        QCOMPARE(readRegionsFile(file).regions, ws().regions());
        ws().reset();
        m_w->prompts.answer(file);
        m_w->action("importRegionsAction")->trigger();
        QCOMPARE(ws().regions().size(), size_t(1));
        // The import leaves two undo steps, the regions first and the scale on top, so one undo
        // takes off the scale and uncovers the other.
        QCOMPARE(ws().history().undoText(), QStringLiteral("set scale"));
        ws().undo();
        QCOMPARE(ws().history().undoText(), QStringLiteral("import regions"));

        // A file that is no regions file is refused and changes nothing.
        QFile broken(m_dir.filePath("broken.geojson"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // This is valid JSON of the right outer type, so it is refused for its feature's Point
        // geometry; the message counts features from 1.
        broken.write("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\"}}]}");
        broken.close();
        m_w->prompts.answer(broken.fileName());
        m_w->action("importRegionsAction")->trigger();
        QCOMPARE(m_w->prompts.errors.size(), 1);
        QVERIFY(m_w->prompts.errors[0].second.contains("feature 1 is a Point"));
        QCOMPARE(ws().regions().size(), size_t(1));
    }

    void regionCountsExport()
    {
        ws().loadRegions({{.name = "A", .corners = rectangleCorners({0, 0}, {100, 100})}}, std::nullopt);
        click({10, 10});
        const QString file = m_dir.filePath("counts.csv");
        m_w->prompts.answer(file);
        m_w->action("exportRegionCountsAction")->trigger();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QVERIFY(lines[0].startsWith("picture,region,area_px,area,R,G,B,K,total,"));
        // 240625 pixels are 0.240625 megapixels, and 1 marker / 0.240625 gives the density 4.1558.
        QVERIFY(lines[1].startsWith(",(whole picture),240625,0.240625,1,0,0,0,1,4.1558441558"));
        // Here the density is 1 / 0.01 = 100. Splitting at line feeds leaves the carriage return
        // of the CRLF ending in place.
        QCOMPARE(lines[2], QByteArray(",A,10000,0.01,1,0,0,0,1,100,0,0,0,100,mpx\r"));
    }

    // A study keeps each picture's regions and scale beside its count, read as the picture opens
    // and written after each change of them; a file it cannot read is left as it is.
    void studyKeepsRegionsBesideTheCount()
    {
        const QString folder = m_dir.filePath("study");
        QDir().mkpath(folder + "/spotra-counts");
        QImage picture(120, 80, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(folder + "/a.png"));
        QVERIFY(picture.save(folder + "/b.png"));
        const QString keptA = folder + "/spotra-counts/a.png.regions.geojson";
        const QString keptB = folder + "/spotra-counts/b.png.regions.geojson";
        const PictureScale scale{.pixelWidth = 0.5, .pixelHeight = 0.5, .unit = LengthUnit::Micrometre};
        writeRegionsFile(keptA, {.regions = {{.name = "Kept", .corners = rectangleCorners({0, 0}, {50, 50})}}, .scale = scale});
        QFile broken(keptB);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a regions file");
        broken.close();

        m_w->window->runGuarded([&] { m_w->window->openStudyFolder(folder); });
        // The picture is read while the event loop runs, so both the new name and the end of the
        // reading are waited for.
        QTRY_VERIFY(ws().pictureFileName().endsWith("a.png") && !m_w->window->isReading());
        QTRY_COMPARE(ws().regions().size(), size_t(1));
        QCOMPARE(ws().regions()[0].name, QStringLiteral("Kept"));
        QCOMPARE(ws().scale(), std::optional(scale));
        ws().addRegion({.name = "New", .corners = rectangleCorners({60, 0}, {100, 50})});
        // No event loop turn comes in between, so the change has to be on disk by the time
        // addRegion returns; the same goes for the undo below.
        QCOMPARE(readRegionsFile(keptA).regions.size(), size_t(2));
        ws().undo();
        QCOMPARE(readRegionsFile(keptA).regions.size(), size_t(1));

        m_w->action("nextPictureAction")->trigger();
        QTRY_VERIFY(ws().pictureFileName().endsWith("b.png") && !m_w->window->isReading());
        QTRY_COMPARE(m_w->prompts.errors.size(), 1);
        QVERIFY2(m_w->prompts.errors[0].second.contains(keptB), qPrintable(m_w->prompts.errors[0].second));
        QVERIFY(ws().regions().empty());
        // A change like this one was written to disk for the first picture; after a failed read it
        // must leave the file's bytes alone.
        ws().addRegion({.name = "New", .corners = rectangleCorners({60, 0}, {100, 50})});
        QVERIFY(broken.open(QIODevice::ReadOnly));
        QCOMPARE(broken.readAll(), QByteArray("not a regions file"));
    }

    void menusHaveTheirItems()
    {
        const QStringList file = [&] {
            QStringList texts;
            for (QAction *a : m_w->menu("fileMenu")->actions())
                texts << a->text();
            return texts;
        }();
        QVERIFY(file.contains("Export re&gions..."));
        QVERIFY(file.contains("Im&port regions..."));
        QVERIFY(file.contains("Export region coun&ts..."));
        QVERIFY(m_w->window->findChild<QMenu *>("regionsMenu"));
    }
};

QTEST_MAIN(RegionsWindowTest)
#include "regions_window_test.moc"
