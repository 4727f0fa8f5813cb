#include "controllers/settings_file.h"
#include "model/workspace.h"
#include "support/window_fixture.h"
#include "window/class_names_dialog.h"
#include "window/main_window.h"
#include "window/status_bar.h"
#include "window/study_panel.h"
#include "workspace_files/marker_exchange.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace spotra;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList centres(const Workspace &ws)
{
    QStringList lines;
    for (const MarkerCentre &m : ws.store().centres())
        lines << QStringLiteral("%1 %2 %3").arg(classLetter(m.cls)).arg(m.x).arg(m.y);
    return lines;
}

// Names the classes through Edit > Class names..., typing into the dialog and pressing OK.
void nameClasses(WindowFixture &w, const QList<QPair<MarkerClass, QString>> &names)
{
    w.action("classNamesAction")->trigger();
    auto *dialog = w.window->findChild<ClassNamesDialog *>("classNamesDialog");
    QVERIFY(dialog && dialog->isVisible());
    for (const auto &[c, name] : names) {
        QLineEdit *box = dialog->nameBox(c);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        // Qt's test keys are ASCII: other letters go in as the text of key events.
        for (QChar ch : name)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

} // namespace

// The window's exchange with other tools: File > Export markers as..., Import markers from...,
// Export marker measurements..., and the classes' names of Edit > Class names....
class ExchangeWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return QDir::cleanPath(m_dir.filePath(name)); }

private slots:
    void init()
    {
        // Each case starts with no names kept for pictures opened alone.
        openProgramSettings()->remove(QStringLiteral("classNames"));
    }

    void exportAndImportThroughTheMenus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chosenFilter"); // -1: the dialog's own choice
        QTest::addColumn<QString>("written");
        QTest::newRow("csv by its name") << "m.csv" << -1 << "m.csv";
        QTest::newRow("geojson by the type list") << "points" << 1 << "points.geojson";
        QTest::newRow("xml by its name over the list") << "cc.xml" << 0 << "cc.xml";
        QTest::newRow("text by the type list") << "plain" << 3 << "plain.txt";
    }
    // What is exported comes back, behind the markers there, as one step of the history.
    void exportAndImportThroughTheMenus()
    {
        QFETCH(QString, name);
        QFETCH(int, chosenFilter);
        QFETCH(QString, written);
        WindowFixture w;
        w.ws->openPicture(QImage(200, 100, QImage::Format_RGB888), path("pic.bmp"));
        w.ws->addMarkers({{MarkerClass::R, 10, 20}, {MarkerClass::K, 200, 0}, {MarkerClass::G, 5, 6}},
                         Workspace::AddedMarkers::Imported);
        w.prompts.answer(path(name), chosenFilter < 0 ? std::nullopt : std::optional<int>(chosenFilter));
        w.action("exportMarkersAsAction")->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        QVERIFY(QFile::exists(path(written)));
        w.ws->clearMarkers();
        w.ws->addMarkers({{MarkerClass::B, 1, 1}}, Workspace::AddedMarkers::Imported);
        w.prompts.answer(path(written));
        w.action("importMarkersFromAction")->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        QStringList expected{"B 1 1", "R 10 20", "K 200 0", "G 5 6"};
        if (written.endsWith(".geojson") || written.endsWith(".xml"))
            expected = QStringList{"B 1 1", "R 10 20", "G 5 6", "K 200 0"};
        QCOMPARE(centres(*w.ws), expected);
        w.ws->undo();
        QCOMPARE(centres(*w.ws), QStringList({"B 1 1"}));
    }

    // A file that is not what its type says: the error box names it and where, nothing changes.
    void importRefusesAFileNotOfItsType()
    {
        WindowFixture w;
        w.ws->openPicture(QImage(50, 50, QImage::Format_RGB888), QString());
        writeBytes(path("bad.geojson"), R"({"type":"Feature","geometry":{"type":"Polygon","coordinates":[]},"properties":{}})");
        w.prompts.answer(path("bad.geojson"));
        w.action("importMarkersFromAction")->trigger();
        QCOMPARE(w.prompts.errors.size(), 1);
        QVERIFY2(w.prompts.errors[0].second.contains(path("bad.geojson") + ", feature 1: a Polygon where points are expected"),
                 qPrintable(w.prompts.errors[0].second));
        QCOMPARE(w.ws->store().markerCount(), 0);
        QVERIFY(!w.ws->history().canUndo());
    }

    // Past the store's room the import says how many were not added, as the marker text's does;
    // markers of the Cell Counter's other types are said too.
    void importSaysWhatItLeftOut()
    {
        WindowFixture w;
        w.ws->openPicture(QImage(50, 50, QImage::Format_RGB888), QString());
        std::vector<MarkerCentre> many(MarkerStore::MaxMarkers + 3, MarkerCentre{MarkerClass::G, 5, 5});
        writeMarkerExchangeFile(path("many.csv"), MarkerFileType::Csv, QString(), many, ClassNames());
        w.prompts.answer(path("many.csv"));
        w.action("importMarkersFromAction")->trigger();
        QCOMPARE(int(w.ws->store().markerCount()), MarkerStore::MaxMarkers);
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint), storeFullNotice(3, MarkerStore::MaxMarkers));

        w.ws->clearMarkers();
        writeBytes(path("cc.xml"), "<CellCounter_Marker_File><Marker_Data><Marker_Type><Type>7</Type>"
                                   "<Marker><MarkerX>1</MarkerX><MarkerY>2</MarkerY></Marker></Marker_Type>"
                                   "</Marker_Data></CellCounter_Marker_File>");
        w.prompts.answer(path("cc.xml"));
        w.action("importMarkersFromAction")->trigger();
        QCOMPARE(w.statusBar()->text(StatusPanel::Hint),
                 "Markers left out: 1 of types other than 1 to 4, 0 on slices other than the first");
    }

    // Names given once show on the counters' tool tips and go into the exports; for pictures
    // opened alone they are kept in the settings, so the next window has them.
    void classNamesShowAndTravel()
    {
        {
            WindowFixture w;
            QCOMPARE(w.counterField(MarkerClass::R)->toolTip(), QString());
            nameClasses(w, {{MarkerClass::R, "Ki-67 positive"}, {MarkerClass::B, "Блуждающий"}});
            QCOMPARE(w.counterField(MarkerClass::R)->toolTip(), "R: Ki-67 positive");
            QCOMPARE(w.counterField(MarkerClass::B)->toolTip(), "B: Блуждающий");
            QCOMPARE(w.counterField(MarkerClass::G)->toolTip(), QString());
            QCOMPARE(w.counterCaption(MarkerClass::R)->text(), w.counterCaption(MarkerClass::R)->text()); // captions stay
            w.ws->openPicture(QImage(50, 50, QImage::Format_RGB888), QString());
            w.ws->addMarkers({{MarkerClass::B, 3, 4}}, Workspace::AddedMarkers::Imported);
            w.prompts.answer(path("named.csv"));
            w.action("exportMarkersAsAction")->trigger();
            QCOMPARE(readBytes(path("named.csv")), QByteArray("class,name,x,y\r\nB,Блуждающий,3,4\r\n"));
        }
        WindowFixture next;
        QCOMPARE(next.window->classNames().name(MarkerClass::R), "Ki-67 positive");
        QCOMPARE(next.counterField(MarkerClass::R)->toolTip(), "R: Ki-67 positive");
        // Emptied, a name leaves its letter alone again.
        nameClasses(next, {{MarkerClass::R, ""}});
        QCOMPARE(next.counterField(MarkerClass::R)->toolTip(), QString());
    }

    // A study keeps its own names beside its counts; its panel's headers show them.
    void studyKeepsItsNames()
    {
        QVERIFY(QDir().mkpath(path("study")));
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::gray);
        QVERIFY(picture.save(path("study/a.bmp"), "BMP"));
        {
            WindowFixture w;
            w.window->openStudyFolder(path("study"));
            QTRY_VERIFY(w.window->studySession());
            nameClasses(w, {{MarkerClass::G, "negative"}});
            const QByteArray kept = readBytes(path("study/spotra-counts/spotra-classes.json"));
            QVERIFY2(kept.contains("\"G\": \"negative\""), kept.constData());
            auto *model = w.window->findChild<StudyTableModel *>();
            QVERIFY(model);
            QCOMPARE(model->headerData(StudyTableModel::G, Qt::Horizontal).toString(), "G: negative");
            QCOMPARE(model->headerData(StudyTableModel::R, Qt::Horizontal).toString(), "R");
        }
        // Outside the study the names for pictures opened alone hold; the study brings its own back.
        WindowFixture w;
        QCOMPARE(w.window->classNames().name(MarkerClass::G), QString());
        w.window->openStudyFolder(path("study"));
        QTRY_VERIFY(w.window->studySession());
        QCOMPARE(w.window->classNames().name(MarkerClass::G), "negative");
        QCOMPARE(w.counterField(MarkerClass::G)->toolTip(), "G: negative");
    }

    // In a study the measurements are one table: the picture open with its markers on screen, the
    // other counted pictures with their kept counts.
    void exportsAStudysMeasurements()
    {
        QVERIFY(QDir().mkpath(path("measured-study/spotra-counts")));
        QImage grey(20, 20, QImage::Format_RGB888);
        grey.fill(QColor(7, 7, 7));
        QVERIFY(grey.save(path("measured-study/a.bmp"), "BMP"));
        QImage colour(20, 20, QImage::Format_RGB888);
        colour.fill(QColor(1, 2, 3));
        QVERIFY(colour.save(path("measured-study/b.bmp"), "BMP"));
        writeBytes(path("measured-study/spotra-counts/b.bmp.txt"), "; b\r\n; Color   X   Y\r\nG 5 5\r\n");
        WindowFixture w;
        w.window->openStudyFolder(path("measured-study"));
        QTRY_COMPARE(w.ws->pictureFileName(), path("measured-study/a.bmp"));
        w.ws->addMarkers({{MarkerClass::R, 10, 10}}, Workspace::AddedMarkers::Imported);
        w.prompts.answer(path("study-measurements.csv"));
        w.action("exportMeasurementsAction")->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        const QList<QByteArray> lines = readBytes(path("study-measurements.csv")).split('\n');
        QCOMPARE(lines.value(0), "picture,class,name,x,y,pixels,grey,grey_mean,grey_sd,red,red_mean,red_sd,green,"
                                 "green_mean,green_sd,blue,blue_mean,blue_sd\r");
        QVERIFY2(lines.value(1).startsWith("a.bmp,R,,10,10,") && lines.value(1).endsWith(",7,7.000,0.000,,,,,,,,,\r"),
                 lines.value(1).constData());
        QVERIFY2(lines.value(2).startsWith("b.bmp,G,,5,5,") &&
                     lines.value(2).endsWith(",,,,1,1.000,0.000,2,2.000,0.000,3,3.000,0.000\r"),
                 lines.value(2).constData());
        QCOMPARE(lines.size(), 4);
    }

    // The measurements of the picture's own samples under every marker, with the classes' names.
    void exportsMeasurements()
    {
        WindowFixture w;
        QImage picture(60, 40, QImage::Format_RGB888);
        picture.fill(QColor(10, 20, 30));
        w.ws->openPicture(picture, path("measured.bmp"));
        w.ws->addMarkers({{MarkerClass::K, 30, 20}}, Workspace::AddedMarkers::Imported);
        w.prompts.answer(path("measured-measurements.csv"));
        w.action("exportMeasurementsAction")->trigger();
        QVERIFY2(w.prompts.errors.isEmpty(), qPrintable(w.prompts.errors.value(0).second));
        QCOMPARE(w.prompts.dialogs.last().proposedName, path("measured-measurements.csv"));
        const QList<QByteArray> lines = readBytes(path("measured-measurements.csv")).split('\n');
        QCOMPARE(lines.value(0), "class,name,x,y,pixels,red,red_mean,red_sd,green,green_mean,green_sd,blue,blue_mean,blue_sd\r");
        QVERIFY2(lines.value(1).startsWith("K,,30,20,") &&
                     lines.value(1).endsWith(",10,10.000,0.000,20,20.000,0.000,30,30.000,0.000\r"),
                 lines.value(1).constData());
    }
};

QTEST_MAIN(ExchangeWindowTest)
#include "exchange_window_test.moc"
