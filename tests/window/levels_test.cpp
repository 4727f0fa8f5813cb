// The Levels dialog through its real widgets: what it shows, the live preview, one undo step a
// change accepted, Cancel, Auto and Reset, and how the levels meet Invert and the saved picture.
#include "model/composer.h"
#include "model/zoom.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/levels_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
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

// A 16-bit grey picture that takes only the values 0..235, rising to the right.
QImage darkSixteenBit(int w, int h)
{
    QImage img(w, h, QImage::Format_Grayscale16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<quint16 *>(img.scanLine(y))[x] = quint16(x * 235 / (w - 1));
    return img;
}

// How many columns of the histogram show a count: a pixel halfway up that is neither the white
// ground nor a point's black line.
int columnsShowingCounts(QWidget *histogram)
{
    const QImage drawn = histogram->grab().toImage();
    const int y = drawn.height() / 2;
    int columns = 0;
    for (int x = 0; x < drawn.width(); ++x) {
        const QRgb pixel = drawn.pixel(x, y);
        columns += pixel != qRgb(255, 255, 255) && pixel != qRgb(0, 0, 0) ? 1 : 0;
    }
    return columns;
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
    QSlider *whiteSlider() const { return get<QSlider>("whitePointSlider"); }
    QWidget *histogram() const { return get<QWidget>("levelsHistogram"); }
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

    // A 16-bit picture that takes the values 0..235 fills the histogram and the sliders; the full
    // scale is a tick away, and moving one point there leaves the other where it is.
    void histogramAndSlidersSpanThePicturesValues()
    {
        WindowFixture w;
        w.ws->openPicture(darkSixteenBit(236, 4), QString());
        const LevelsControls c = openLevels(w);
        const Levels opened = w.ws->layers().levels;
        QCOMPARE(c.blackSlider()->minimum(), 0);
        QCOMPARE(c.blackSlider()->maximum(), 235);
        QCOMPARE(c.whiteSlider()->maximum(), 235);
        QCOMPARE(c.whiteSlider()->value(), opened.white);
        QVERIFY2(opened.white > 200, qPrintable(QString::number(opened.white)));
        QCOMPARE(c.get<QLabel>("histogramLowLabel")->text(), "0");
        QCOMPARE(c.get<QLabel>("histogramHighLabel")->text(), "235");
        const int width = c.histogram()->width();
        QVERIFY2(columnsShowingCounts(c.histogram()) >= width - 2, qPrintable(QString::number(columnsShowingCounts(c.histogram()))));

        auto *fullRange = c.get<QCheckBox>("levelsFullRangeBox");
        QVERIFY(fullRange);
        QTest::mouseClick(fullRange, Qt::LeftButton, {}, QPoint(4, fullRange->height() / 2));
        QVERIFY(fullRange->isChecked());
        QCOMPARE(c.whiteSlider()->maximum(), 65535);
        QCOMPARE(c.get<QLabel>("histogramHighLabel")->text(), "65535");
        QVERIFY(columnsShowingCounts(c.histogram()) <= 3);
        QCOMPARE(c.whiteSlider()->value(), opened.white);
        QCOMPARE(w.ws->layers().levels, opened); // showing another span changes nothing
        QTest::mouseClick(fullRange, Qt::LeftButton, {}, QPoint(4, fullRange->height() / 2));
        QCOMPARE(c.whiteSlider()->maximum(), 235);

        // Reset puts the white point beyond the sliders' span: it sits at their end, and the black
        // slider moving keeps it at 65535.
        QTest::mouseClick(c.button("levelsResetButton"), Qt::LeftButton);
        QCOMPARE(c.whiteBox()->value(), 65535);
        QCOMPARE(c.whiteSlider()->value(), 235);
        c.blackSlider()->setFocus();
        QTest::keyClick(c.blackSlider(), Qt::Key_Right);
        QCOMPARE(c.blackBox()->value(), 1);
        QCOMPARE(c.whiteBox()->value(), 65535);
        QCOMPARE(c.dialog->chosenLevels(), (Levels{1, 65535, 1.0}));
    }

    // A number previews as it is typed and is not rewritten while it is; Enter ends the typing
    // (then the white point is brought above the black one) and leaves the dialog open.
    void typedNumbersPreviewAndEnterKeepsTheDialog()
    {
        WindowFixture w;
        w.ws->openPicture(dimGrey(64, 8), QString());
        const LevelsControls c = openLevels(w);
        c.type(c.whiteBox(), QStringLiteral("2000"));
        c.blackBox()->setFocus();
        c.blackBox()->selectAll();
        QTest::keyClicks(c.blackBox(), QStringLiteral("1000"));
        QCOMPARE(c.blackSlider()->value(), 1000);
        // Pixel x holds x * 4095 / 63: x = 15 (975) is black already.
        QCOMPARE(qRed(shown(*w.ws).pixel(15, 0)), 0);
        QTest::keyClick(c.blackBox(), Qt::Key_Return);
        QVERIFY(c.dialog->isVisible());
        QVERIFY(!w.ws->history().canUndo());

        // On its way to 3000 the white point passes 3, below the black point: the box keeps what
        // is typed, the picture shows the nearest levels that can be.
        c.whiteBox()->setFocus();
        c.whiteBox()->selectAll();
        QTest::keyClicks(c.whiteBox(), QStringLiteral("3"));
        QCOMPARE(c.whiteBox()->text(), "3");
        QCOMPARE(c.whiteSlider()->value(), 1001);
        QCOMPARE(qRed(shown(*w.ws).pixel(40, 0)), 255); // x = 40 holds 2600
        QTest::keyClicks(c.whiteBox(), QStringLiteral("000"));
        QCOMPARE(c.whiteBox()->text(), "3000");
        QCOMPARE(qRed(shown(*w.ws).pixel(40, 0)), int(std::lround((2600 - 1000) * 255.0 / 2000)));
        QTest::keyClick(c.whiteBox(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(c.dialog->isVisible());

        // A typing that ends below the black point shows what was taken.
        c.whiteBox()->selectAll();
        QTest::keyClicks(c.whiteBox(), QStringLiteral("5"));
        QTest::keyClick(c.whiteBox(), Qt::Key_Return);
        QVERIFY(c.dialog->isVisible());
        QCOMPARE(c.whiteBox()->value(), 1001);

        QTest::mouseClick(c.button("levelsOkButton"), Qt::LeftButton);
        QVERIFY((w.ws->layers().levels == Levels{1000, 1001, 1.0}));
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
