#include "model/edit_history.h"
#include "model/workspace.h"
#include "model/zoom.h"
#include "support/window_fixture.h"
#include "window/picture_view.h"
#include "window/propose_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>

using namespace spotra;

namespace {

// A dark picture with bright disks of this diameter at these centres.
QImage picture(QSize size, const std::vector<QPoint> &centres, int diameter)
{
    QImage img(size, QImage::Format_RGB888);
    img.fill(QColor(25, 25, 25));
    const double r = diameter / 2.0;
    for (QPoint c : centres)
        for (int y = std::max(0, c.y() - diameter); y < std::min(size.height(), c.y() + diameter); ++y)
            for (int x = std::max(0, c.x() - diameter); x < std::min(size.width(), c.x() + diameter); ++x)
                if (std::hypot(x - c.x(), y - c.y()) <= r)
                    img.setPixelColor(x, y, QColor(200, 200, 200));
    return img;
}

std::vector<QPoint> grid(int columns, int rows, int spacing, int from)
{
    std::vector<QPoint> points;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            points.emplace_back(from + i * spacing, from + j * spacing);
    return points;
}

struct Fixture {
    WindowFixture w;

    explicit Fixture(const QImage &base) { w.ws->openPicture(base, QStringLiteral("objects.bmp")); }

    Workspace &ws() const { return *w.ws; }
    ProposeDialog *open()
    {
        w.action("proposeMarkersAction")->trigger();
        return w.child<ProposeDialog>("proposeDialog");
    }
    template <typename T>
    T *in(ProposeDialog *d, const char *name) const
    {
        T *found = d->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the dialog has no %s", name);
        return found;
    }
    // Types a value into a spin box as a user would: select all, the digits, Enter.
    void type(QSpinBox *box, int value) const
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(value));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Waits until no pass is under way and returns the count the dialog shows.
    QString settle(ProposeDialog *d) const
    {
        if (!QTest::qWaitFor([d] { return !d->isSearching(); }, 120000)) // generous: sanitizers and a busy machine
            return QStringLiteral("still searching");
        return in<QLabel>(d, "proposalCountLabel")->text();
    }
};

} // namespace

class ProposeMarkersTest : public QObject {
    Q_OBJECT
private slots:
    void menuItemOpensTheDialog();
    void proposalsShowAsRingsAndAddInOneStep();
    void proposalsOverMarkersAlreadyThereAreLeftOut();
    void badDiameterIsToldInTheDialog();
    void aSettingsChangeCancelsTheRunningPass();
    void cancelEndsALongPass();
};

void ProposeMarkersTest::menuItemOpensTheDialog()
{
    Fixture f(picture({200, 150}, {}, 10));
    QMenu *edit = f.w.menu("editMenu");
    const QList<QAction *> items = edit->actions();
    QAction *propose = f.w.action("proposeMarkersAction");
    // In a group of its own below the earlier items (the regions' submenu follows in another),
    // with its own access key.
    const qsizetype at = items.indexOf(propose);
    QCOMPARE(items[at + 2], f.w.action("regionsMenuAction"));
    QVERIFY(items[at - 1]->isSeparator());
    QVERIFY(items[at + 1]->isSeparator());
    QCOMPARE(propose->text(), QStringLiteral("&Propose markers..."));
    for (QAction *other : items)
        if (other != propose && !other->isSeparator())
            QVERIFY(!other->text().contains(QLatin1String("&P"), Qt::CaseInsensitive));
    QVERIFY(!propose->statusTip().isEmpty());

    ProposeDialog *d = f.open();
    QCOMPARE(d->windowTitle(), QStringLiteral("Propose markers"));
    QVERIFY(!d->isModal());
    QVERIFY(d->isVisible());
    // The diameter starts at the marker size, the objects guessed from the dark picture.
    QCOMPARE(f.in<QSpinBox>(d, "objectDiameterBox")->value(), int(f.ws().store().markerSize()));
    QCOMPARE(f.in<QComboBox>(d, "objectsAreBox")->currentText(), QStringLiteral("bright on dark"));
    QCOMPARE(f.in<QPushButton>(d, "addProposalsButton")->text(), QStringLiteral("&Add as R"));
    f.w.ws->setCurrentClass(MarkerClass::B);
    QCOMPARE(f.in<QPushButton>(d, "addProposalsButton")->text(), QStringLiteral("&Add as B"));
}

void ProposeMarkersTest::proposalsShowAsRingsAndAddInOneStep()
{
    const auto centres = grid(5, 3, 50, 40);
    Fixture f(picture({300, 180}, centres, 16));
    const QImage before = f.w.view()->grab().toImage();
    ProposeDialog *d = f.open();
    f.type(f.in<QSpinBox>(d, "objectDiameterBox"), 16);
    QCOMPARE(f.settle(d), QStringLiteral("15 proposals"));

    // Rings round the objects on the screen, none of them markers.
    const QImage shown = f.w.view()->grab().toImage();
    const Zoom &zoom = f.w.view()->zoom();
    int changed = 0;
    for (QPoint c : centres) {
        const QPoint s = zoom.toScreen(c);
        const int half = int(zoom.toScreen(std::int64_t(16))) / 2;
        changed += shown.pixel(s + QPoint(half, 0)) != before.pixel(s + QPoint(half, 0));
    }
    QCOMPARE(changed, int(centres.size()));
    QCOMPARE(int(f.ws().store().markerCount()), 0);

    QTest::mouseClick(f.in<QPushButton>(d, "addProposalsButton"), Qt::LeftButton);
    QCOMPARE(int(f.ws().store().classCount(MarkerClass::R)), 15);
    QCOMPARE(f.w.action("undoAction")->text(), QStringLiteral("&Undo add proposed markers"));
    f.w.action("undoAction")->trigger();
    QCOMPARE(int(f.ws().store().markerCount()), 0);

    // Closing the dialog takes the rings away.
    d->close();
    QTRY_COMPARE(f.w.view()->grab().toImage(), before);
}

void ProposeMarkersTest::proposalsOverMarkersAlreadyThereAreLeftOut()
{
    const auto centres = grid(4, 2, 60, 40);
    Fixture f(picture({280, 160}, centres, 20));
    // Two objects counted by hand, a little off their middles.
    for (QPoint c : {centres[1] + QPoint(3, -2), centres[6] + QPoint(-4, 4)})
        QTest::mouseClick(f.w.view(), Qt::LeftButton, {}, f.w.view()->zoom().toScreen(c));
    QCOMPARE(int(f.ws().store().markerCount()), 2);
    ProposeDialog *d = f.open();
    f.type(f.in<QSpinBox>(d, "objectDiameterBox"), 20);
    QCOMPARE(f.settle(d), QStringLiteral("8 proposals"));
    QTest::mouseClick(f.in<QPushButton>(d, "addProposalsButton"), Qt::LeftButton);
    QCOMPARE(int(f.ws().store().markerCount()), 8);
    // Adding again adds nothing: every proposal lies on a marker now.
    QTest::mouseClick(f.in<QPushButton>(d, "addProposalsButton"), Qt::LeftButton);
    QCOMPARE(int(f.ws().store().markerCount()), 8);
}

void ProposeMarkersTest::badDiameterIsToldInTheDialog()
{
    Fixture f(picture({100, 60}, {{50, 30}}, 12));
    ProposeDialog *d = f.open();
    f.type(f.in<QSpinBox>(d, "objectDiameterBox"), 31);
    QCOMPARE(f.settle(d), QStringLiteral("The object diameter must be from 3 to 30 pixels"));
    QVERIFY(!f.in<QPushButton>(d, "addProposalsButton")->isEnabled());
    f.type(f.in<QSpinBox>(d, "objectDiameterBox"), 12);
    QCOMPARE(f.settle(d), QStringLiteral("1 proposal"));
    QVERIFY(f.in<QPushButton>(d, "addProposalsButton")->isEnabled());
}

void ProposeMarkersTest::aSettingsChangeCancelsTheRunningPass()
{
    // A picture large enough that a pass takes a while and shows its progress, small enough that
    // the last pass ends soon under the sanitizers too.
    Fixture f(picture({2400, 2000}, grid(30, 25, 80, 30), 20));
    ProposeDialog *d = f.open();
    QSignalSpy finished(d, &ProposeDialog::searchFinished);
    QVERIFY(d->isSearching());
    QVERIFY(f.in<QProgressBar>(d, "proposeProgress")->isVisible());
    // Three changes while passes run: only the last pass ends with a result.
    f.in<QSpinBox>(d, "sensitivityBox")->setValue(40);
    f.in<QSpinBox>(d, "sensitivityBox")->setValue(45);
    f.type(f.in<QSpinBox>(d, "objectDiameterBox"), 20);
    QCOMPARE(f.settle(d), QStringLiteral("750 proposals"));
    QTest::qWait(200);
    QCOMPARE(finished.count(), 1);
}

void ProposeMarkersTest::cancelEndsALongPass()
{
    Fixture f(picture({5000, 4000}, grid(60, 50, 80, 30), 20));
    ProposeDialog *d = f.open();
    QVERIFY(d->isSearching());
    QPushButton *cancel = f.in<QPushButton>(d, "cancelProposeButton");
    QVERIFY(cancel->isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!d->isSearching());
    QCOMPARE(f.in<QLabel>(d, "proposalCountLabel")->text(), QStringLiteral("Cancelled"));
    QVERIFY(!f.in<QPushButton>(d, "addProposalsButton")->isEnabled());
}

QTEST_MAIN(ProposeMarkersTest)
#include "propose_markers_test.moc"
