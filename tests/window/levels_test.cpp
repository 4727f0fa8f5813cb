// The Levels dialog through its real widgets: what it shows, the live preview, one undo step a
// change accepted, Cancel, Auto and Reset, and how the levels meet Invert and the saved picture.
#include "model/composer.h"
#include "model/zoom.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/levels_dialog.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace spotra;

namespace {

// A dim 12-bit grey picture: values 0..4095 rising to the right.
QImage dimGrey(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<quint16 *>(img.scanLine(y))[x] = quint16(x * 4095 / (w - 1));
    return img;
}

QImage colourPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(50 + x * 150 / (w - 1), 60 + y * 100 / (h - 1), 100));
    return img;
}

QImage shown(const Workspace &ws)
{
    return compose(ws, Zoom(), QRect(QPoint(0, 0), ws.pictureSize()), QImage::Format_RGB888);
}

struct LevelsControls {
    LevelsDialog *dialog;
    template <typename T>
    T *get(const char *name) const { return dialog->findChild<T *>(QLatin1String(name)); }
    QSlider *blackSlider() const { return get<QSlider>("blackPointSlider"); }
    QSpinBox *blackBox() const { return get<QSpinBox>("blackPointBox"); }
    QSpinBox *whiteBox() const { return get<QSpinBox>("whitePointBox"); }
    QDoubleSpinBox *gammaBox() const { return get<QDoubleSpinBox>("gammaBox"); }
    QPushButton *button(const char *name) const { return get<QPushButton>(name); }
    // Types a number into a box as a user does: select all, type, Tab to the next control (Enter
    // would press the default button, OK).
    void type(QAbstractSpinBox *box, const QString &text) const
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
};

LevelsControls openLevels(WindowFixture &w)
{
    QTest::keyClick(w.scrollArea(), Qt::Key_L, Qt::ControlModifier);
    auto *dialog = w.window->findChild<LevelsDialog *>(QStringLiteral("levelsDialog"));
    if (dialog)
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(dialog);
    return {dialog};
}

} // namespace

class LevelsTest : public QObject {
    Q_OBJECT
private slots:
    void dialogShowsThePicturesScaleAndLevels()
    {
        WindowFixture w;
        w.ws->openPicture(dimGrey(64, 8), QString());
        QCOMPARE(w.action("levelsAction")->text(), QStringLiteral("&Levels..."));
        const LevelsControls c = openLevels(w);
        QVERIFY(c.dialog);
        QCOMPARE(c.dialog->windowTitle(), QStringLiteral("Levels"));
        QVERIFY(!c.dialog->isModal());
        // A 16-bit picture opened with Auto levels, on its own scale.
        QCOMPARE(c.blackBox()->maximum(), 65535);
        const Levels opened = w.ws->layers().levels;
        QVERIFY(opened.white <= 4095);
        QCOMPARE(c.blackBox()->value(), opened.black);
        QCOMPARE(c.whiteBox()->value(), opened.white);
        QCOMPARE(c.gammaBox()->value(), 1.0);
    }

    // While the controls move, only a preview changes (the shown raster stays); OK makes it one
    // step, which Undo takes back.
    void previewThenOneStepOnOk()
    {
        WindowFixture w;
        w.ws->openPicture(dimGrey(64, 8), QString());
        const Levels opened = w.ws->layers().levels;
        const QImage baseBefore = w.ws->layers().base;
        const LevelsControls c = openLevels(w);
        c.type(c.whiteBox(), QStringLiteral("2000"));
        c.type(c.blackBox(), QStringLiteral("1000"));
        QCOMPARE(c.blackSlider()->value(), 1000);
        QVERIFY(w.ws->layers().base == baseBefore);
        QVERIFY(!w.ws->layers().preview.empty());
        const QImage previewed = shown(*w.ws);
        // Pixel x holds x * 4095 / 63: x = 15 (975) is black, x = 31 (2015) white, between a ramp.
        QCOMPARE(qRed(previewed.pixel(15, 0)), 0);
        QCOMPARE(qRed(previewed.pixel(31, 0)), 255);
        QCOMPARE(qRed(previewed.pixel(23, 0)), int(std::lround((23 * 4095 / 63 - 1000) * 255.0 / 1000)));
        QVERIFY(!w.ws->history().canUndo());

        QTest::mouseClick(c.button("levelsOkButton"), Qt::LeftButton);
        QVERIFY(!c.dialog->isVisible());
        QVERIFY(w.ws->layers().preview.empty());
        QVERIFY((w.ws->layers().levels == Levels{1000, 2000, 1.0}));
        QCOMPARE(shown(*w.ws), previewed); // the whole raster now as previewed
        QCOMPARE(w.action("undoAction")->text(), QStringLiteral("&Undo levels"));
        w.action("undoAction")->trigger();
        QVERIFY(w.ws->layers().levels == opened);
        QCOMPARE(w.ws->layers().base, baseBefore);
    }

    void cancelLeavesEverything()
    {
        WindowFixture w;
        w.ws->openPicture(colourPicture(40, 20), QString());
        const QImage before = w.ws->layers().base;
        const LevelsControls c = openLevels(w);
        QCOMPARE(c.blackBox()->maximum(), 255);
        c.type(c.gammaBox(), QStringLiteral("2.5"));
        QVERIFY(shown(*w.ws) != before);
        QTest::mouseClick(c.button("levelsCancelButton"), Qt::LeftButton);
        QCOMPARE(shown(*w.ws), before);
        QVERIFY(w.ws->layers().levels == identityLevels(255));
        QVERIFY(!w.ws->history().canUndo());
    }

    // An 8-bit picture opens as it is (no second raster); Auto and Apply show it through other
    // levels and keep its samples, for the read-out; Reset and Apply give it back exactly.
    void autoAndResetOnAnEightBitPicture()
    {
        WindowFixture w;
        QImage picture = colourPicture(40, 20);
        w.ws->openPicture(picture, QString());
        QVERIFY(w.ws->layers().samples.isNull());
        const LevelsControls c = openLevels(w);
        QTest::mouseClick(c.button("levelsAutoButton"), Qt::LeftButton);
        const Levels chosen = autoLevels(histogramOf(picture));
        QCOMPARE(c.blackBox()->value(), chosen.black);
        QCOMPARE(c.whiteBox()->value(), chosen.white);
        QTest::mouseClick(c.button("levelsApplyButton"), Qt::LeftButton);
        QVERIFY(c.dialog->isVisible());
        QVERIFY(w.ws->layers().levels == chosen);
        QCOMPARE(w.ws->layers().samples, picture);
        QTest::mouseClick(c.button("levelsResetButton"), Qt::LeftButton);
        QCOMPARE(c.blackBox()->value(), 0);
        QCOMPARE(c.whiteBox()->value(), 255);
        QTest::mouseClick(c.button("levelsApplyButton"), Qt::LeftButton);
        QVERIFY(w.ws->layers().samples.isNull());
        QCOMPARE(w.ws->layers().base, picture);
    }

    // Invert applies after the levels, whichever comes first; the read-out keeps the own values.
    void invertAfterLevels()
    {
        WindowFixture w;
        QImage picture = colourPicture(40, 20);
        w.ws->openPicture(picture, QString());
        w.ws->invertPicture();
        const LevelsControls c = openLevels(w);
        c.type(c.blackBox(), QStringLiteral("100"));
        QTest::mouseClick(c.button("levelsOkButton"), Qt::LeftButton);
        const std::vector<uchar> table = levelsTable({100, 255, 1.0}, 255, false);
        const QImage now = shown(*w.ws);
        for (QPoint p : {QPoint(0, 0), QPoint(20, 10), QPoint(39, 19)}) {
            const QRgb own = picture.pixel(p);
            QCOMPARE(qRed(now.pixel(p)), 255 - table[size_t(qRed(own))]);
            QCOMPARE(qGreen(now.pixel(p)), 255 - table[size_t(qGreen(own))]);
            QCOMPARE(w.ws->layers().ownSamples(p.x(), p.y())[0], qRed(own));
        }
        w.ws->invertPicture();
        QCOMPARE(qRed(shown(*w.ws).pixel(20, 10)), int(table[size_t(qRed(picture.pixel(20, 10)))]));
    }
};

QTEST_MAIN(LevelsTest)
#include "levels_test.moc"
