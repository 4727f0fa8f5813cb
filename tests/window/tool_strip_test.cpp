#include "support/window_fixture.h"
#include "window/readable_colour.h"
#include "window/spin_edit.h"
#include "window/tool_strip.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>

using namespace spotra;

namespace {

// The face the platform gives the program before anything sets one: the desktop's.
QFont desktopFont;

enum class Face { Desktop, Wide, Narrow };

QFont fontFor(Face face)
{
    switch (face) {
    case Face::Desktop:
        return desktopFont;
    case Face::Wide: {
        QFont wide = desktopFont;
        wide.setStretch(150);
        return wide;
    }
    case Face::Narrow:
        break;
    }
    return WindowFixture::narrowFont();
}

// The lowest row of rect in image holding a pixel that `ink` accepts, if any.
std::optional<int> lowestInkRow(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &ink)
{
    for (int y = rect.bottom(); y >= rect.top(); --y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (ink(image.pixel(x, y)))
                return y;
    return std::nullopt;
}

bool isRedInk(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }
bool isDarkInk(QRgb c) { return qGray(c) < 90; }

} // namespace

Q_DECLARE_METATYPE(Face)

// The tool strip lays itself out from the metrics of its font: nothing is cut or overlapped at any
// face, and with the narrow face it was drawn for every control is exactly where it was drawn.
class ToolStripTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { desktopFont = QApplication::font(); }

    void faces_data()
    {
        QTest::addColumn<Face>("face");
        QTest::newRow("desktop") << Face::Desktop;
        QTest::newRow("half as wide again") << Face::Wide;
        QTest::newRow("narrow") << Face::Narrow;
    }
    void faces()
    {
        QFETCH(Face, face);
        WindowFixture w(QString(), fontFor(face));
        ToolStrip *strip = w.toolStrip();
        const QList<QWidget *> controls = strip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 15);

        // No caption is cut: every label and the check box hold their whole text.
        for (QLabel *label : strip->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            QFont bold = label->font();
            bold.setBold(true);
            const bool mayTurnBold = label->objectName().endsWith(QLatin1String("Caption"));
            const int needed = QFontMetrics(mayTurnBold ? bold : label->font()).horizontalAdvance(label->text());
            QVERIFY2(label->width() >= needed, qPrintable(label->objectName()));
            QVERIFY2(label->height() >= label->fontMetrics().height(), qPrintable(label->objectName()));
        }
        QVERIFY(w.gridCheckBox()->width() >= w.gridCheckBox()->sizeHint().width());

        // Nothing overlaps anything else, and everything lies inside the strip.
        for (QWidget *a : controls) {
            QVERIFY2(strip->rect().contains(a->geometry()), qPrintable(a->objectName()));
            for (QWidget *b : controls)
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()),
                         qPrintable(a->objectName() + " overlaps " + b->objectName()));
        }

        // A caption keeps a few pixels of room to the control it names.
        const auto roomBetween = [](const QWidget *left, const QWidget *right) {
            return right->geometry().left() - (left->geometry().right() + 1);
        };
        QVERIFY(roomBetween(w.gridSpacingLabel(), w.gridSpacingBox()) >= 3);
        QVERIFY(roomBetween(w.gridCheckBox(), w.gridSpacingBox()) >= 3);
        QVERIFY(roomBetween(strip->findChild<QLabel *>("markerSizeLabel"), w.markerSizeBox()) >= 3);
        QVERIFY(roomBetween(w.markerSizeBox(), w.invertButton()) >= 3);
        for (int i = 0; i < MarkerClassCount; ++i)
            QCOMPARE(roomBetween(w.counterCaption(i), w.counterField(i)), 3);

        // "Counters", the letter R and the digits in its field stand on one line.
        const QImage shown = strip->grab().toImage();
        const std::optional<int> digits = lowestInkRow(shown, w.counterField(0)->geometry().adjusted(3, 3, -3, -3), isRedInk);
        const std::optional<int> letter = lowestInkRow(shown, w.counterCaption(0)->geometry(), isRedInk);
        const std::optional<int> word = lowestInkRow(shown, strip->findChild<QLabel *>("countersLabel")->geometry(), isDarkInk);
        QVERIFY(digits && letter && word);
        QVERIFY2(qAbs(*digits - *letter) <= 1 && qAbs(*digits - *word) <= 1,
                 qPrintable(QStringLiteral("baselines at %1, %2, %3").arg(*digits).arg(*letter).arg(*word)));

        // The strip grows where its texts need room, and the window cannot be made narrower.
        const int lastRight = w.invertButton()->geometry().right() + 1;
        QCOMPARE(strip->minimumWidth(), lastRight + 9);
        QVERIFY(w.window->minimumSizeHint().width() >= strip->minimumWidth());
        QVERIFY(w.window->width() >= strip->minimumWidth());
        // Only a taller face makes it taller.
        QVERIFY(strip->height() >= 41);

        if (face == Face::Narrow) {
            const QList<QPair<const char *, QRect>> drawn = {
                {"counterR", {72, 8, 41, 21}},        {"counterG", {136, 8, 41, 21}},
                {"counterB", {200, 8, 41, 21}},       {"counterK", {264, 8, 41, 21}},
                {"gridCheckBox", {352, 8, 65, 17}},   {"gridSpacingLabel", {360, 25, 59, 13}},
                {"gridSpacingBox", {424, 8, 49, 26}}, {"markerSizeLabel", {480, 16, 45, 13}},
                {"markerSizeBox", {528, 8, 41, 26}},  {"invertButton", {584, 8, 41, 25}},
            };
            for (const auto &[name, rect] : drawn)
                QCOMPARE(strip->findChild<QWidget *>(name)->geometry(), rect);
            const QRect counters = strip->findChild<QLabel *>("countersLabel")->geometry();
            QCOMPARE(counters.left(), 8);
            QCOMPARE(counters.size(), QSize(42, 13));
            QCOMPARE(strip->minimumWidth(), 634);
            QCOMPARE(strip->height(), 41);
        } else if (face == Face::Wide) {
            QVERIFY(strip->minimumWidth() > 634);
            QVERIFY(w.invertButton()->geometry().left() > 584);
        }
    }

    // Choosing another class turns its letter bold without moving anything.
    void choosingClassMovesNothing()
    {
        WindowFixture w(QString(), fontFor(Face::Wide));
        QList<QRect> before;
        for (QWidget *c : w.toolStrip()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            before << c->geometry();
        QTest::mouseClick(w.counterCaption(3), Qt::LeftButton);
        QVERIFY(w.counterCaption(3)->font().bold());
        QList<QRect> after;
        for (QWidget *c : w.toolStrip()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            after << c->geometry();
        QCOMPARE(after, before);
    }

    // On the light palette the counters show the class colours themselves; on a dark one, every
    // counter and letter can still be read against the strip.
    void countersStayReadable_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::newRow("light") << QColor(0xef, 0xef, 0xef);
        QTest::newRow("dark") << QColor(0x35, 0x35, 0x35);
        QTest::newRow("black") << QColor(Qt::black);
    }
    void countersStayReadable()
    {
        QFETCH(QColor, window);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        WindowFixture w;
        const bool light = window.lightness() >= 128;
        for (MarkerClass c : AllMarkerClasses) {
            const QColor field = w.counterField(c)->palette().color(QPalette::Text);
            const QColor letter = w.counterCaption(c)->palette().color(QPalette::WindowText);
            QCOMPARE(w.counterField(c)->palette().color(QPalette::Base), window);
            QCOMPARE(field, letter);
            if (light)
                QCOMPARE(field, QColor(classColor(c)));
            QVERIFY2(contrastRatio(field, window) >= 3.0, qPrintable(QString(QChar::fromLatin1(classLetter(c)))));
        }

        // A palette changed while the window is open is followed too.
        QPalette other = palette;
        other.setColor(QPalette::Window, light ? QColor(Qt::black) : QColor(0xef, 0xef, 0xef));
        QApplication::setPalette(other);
        for (MarkerClass c : AllMarkerClasses)
            QTRY_VERIFY(contrastRatio(w.counterField(c)->palette().color(QPalette::Text), other.color(QPalette::Window)) >= 3.0);
    }
};

QTEST_MAIN(ToolStripTest)
#include "tool_strip_test.moc"
