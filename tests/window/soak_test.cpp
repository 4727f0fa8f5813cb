// A long seeded run of pointer, wheel, key, spin box and menu events on the real window over a
// picture with thousands of markers. A shadow model in the test follows what each event must do
// to the markers; after every step the counts, the counter fields and every marker's class and
// centre are checked against it. SPOTRA_SOAK_SEED repeats a run; SPOTRA_SOAK_EVENTS sets its
// length (100000 events unless set). The seed is printed at the start and with any failure.
#include "model/workspace.h"
#include "support/saved_file_checks.h"
#include "support/window_fixture.h"
#include "window/picture_scroll_area.h"
#include "window/picture_view.h"
#include "window/spin_edit.h"
#include "window/tool_strip.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

using namespace spotra;

namespace {

constexpr int PictureWidth = 1400;
constexpr int PictureHeight = 1000;
constexpr int StartMarkers = 3000;
constexpr int SizeMinimum = 8, SizeMaximum = 100;

// What the markers must be, worked out from the events alone.
struct ShadowMarker {
    MarkerClass cls;
    QPoint centre;
};

struct Shadow {
    std::vector<ShadowMarker> markers;
    int size = MarkerStore::InitialMarkerSize;
    MarkerClass current = MarkerClass::R;

    // A marker's square: size pixels wide, its centre size div 2 in from the top-left corner.
    QRect square(const ShadowMarker &m) const
    {
        return QRect(m.centre.x() - size / 2, m.centre.y() - size / 2, size, size);
    }
    // The index of the marker on top at p (the last placed), if any.
    std::optional<int> markerAt(QPoint p) const
    {
        for (int i = int(markers.size()) - 1; i >= 0; --i)
            if (square(markers[size_t(i)]).contains(p))
                return i;
        return std::nullopt;
    }
    // Whether p lies at least one pixel away from every marker's square.
    bool clearOfMarkers(QPoint p) const
    {
        for (const ShadowMarker &m : markers)
            if (square(m).adjusted(-1, -1, 1, 1).contains(p))
                return false;
        return true;
    }
    void add(MarkerClass c, QPoint centre)
    {
        if (markers.size() < size_t(MarkerStore::MaxMarkers))
            markers.push_back({c, QPoint(std::clamp(centre.x(), 0, PictureWidth), std::clamp(centre.y(), 0, PictureHeight))});
    }
};

class Soak {
public:
    Soak(WindowFixture &w, quint32 seed, const QString &dir)
        : m_w(w), m_random(seed), m_dir(dir)
    {
    }

    // The first difference between the window and the shadow, or "".
    QString check() const
    {
        const MarkerStore &store = m_w.ws->store();
        if (store.markerCount() != int(m_shadow.markers.size()))
            return QStringLiteral("%1 markers, expected %2").arg(store.markerCount()).arg(m_shadow.markers.size());
        int sum = 0;
        std::array<int, MarkerClassCount> expected{};
        for (const ShadowMarker &m : m_shadow.markers)
            ++expected[size_t(classIndex(m.cls))];
        for (MarkerClass c : AllMarkerClasses) {
            const int n = store.classCount(c);
            sum += n;
            if (n != expected[size_t(classIndex(c))])
                return QStringLiteral("count of %1 is %2, expected %3").arg(QLatin1Char(classLetter(c))).arg(n).arg(expected[size_t(classIndex(c))]);
            if (m_w.counter(c) != QString::number(n))
                return QStringLiteral("counter %1 shows \"%2\" for %3 markers").arg(QLatin1Char(classLetter(c))).arg(m_w.counter(c)).arg(n);
        }
        if (sum != store.markerCount())
            return QStringLiteral("the counts add up to %1 for %2 markers").arg(sum).arg(store.markerCount());
        if (store.markerSize() != m_shadow.size)
            return QStringLiteral("marker size %1, expected %2").arg(store.markerSize()).arg(m_shadow.size);
        if (store.currentClass() != m_shadow.current)
            return QStringLiteral("current class %1, expected %2").arg(QChar::fromLatin1(classLetter(store.currentClass()))).arg(QChar::fromLatin1(classLetter(m_shadow.current)));
        for (int i = 0; i < store.markerCount(); ++i) {
            const ShadowMarker &m = m_shadow.markers[size_t(i)];
            if (store.marker(i).cls != m.cls || store.centre(i) != m.centre)
                return QStringLiteral("marker %1 is %2 at (%3, %4), expected %5 at (%6, %7)")
                    .arg(i).arg(QLatin1Char(classLetter(store.marker(i).cls))).arg(store.centre(i).x()).arg(store.centre(i).y())
                    .arg(QLatin1Char(classLetter(m.cls))).arg(m.centre.x()).arg(m.centre.y());
        }
        return {};
    }

    // Opens the picture and imports the start markers, both through the menus' shortcuts.
    void start()
    {
        const QString picture = m_dir + QStringLiteral("/picture.bmp");
        QImage image(PictureWidth, PictureHeight, QImage::Format_RGB888);
        for (int y = 0; y < PictureHeight; ++y)
            for (int x = 0; x < PictureWidth; ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
        image.save(picture, "BMP");
        m_w.prompts.answer(picture);
        QTest::keyClick(m_w.window.get(), Qt::Key_O, Qt::ControlModifier);
        ++m_events;
        m_bigImport = writeMarkerFile(QStringLiteral("start.txt"), StartMarkers);
        importFile(m_bigImport);
    }

    // One random step: a few events and what they must do.
    void step()
    {
        const int pick = int(m_random.bounded(1000));
        if (pick < 260)
            clickOnPicture(Qt::LeftButton);
        else if (pick < 330)
            clickOnPicture(Qt::RightButton);
        else if (pick < 420)
            rightClickMarker();
        else if (pick < 580)
            dragMarker();
        else if (pick < 700)
            wheel();
        else if (pick < 780)
            scrollKey();
        else if (pick < 860)
            sizeBoxStep();
        else if (pick < 900)
            chooseClass();
        else if (pick < 940)
            gridAndInvert();
        else if (pick < 985)
            moveOnly();
        else if (pick < 993)
            importFile(writeMarkerFile(QStringLiteral("small.txt"), 1 + int(m_random.bounded(30))));
        else if (pick < 995)
            exportAndCompare();
        else if (pick < 996)
            clearAndRefill();
        else
            undoAndRedo();
        if (++m_steps % 64 == 0) // let the view repaint what changed, as an idle window would
            QCoreApplication::processEvents();
    }

    int events() const { return m_events; }
    int steps() const { return m_steps; }
    const QString &lastStep() const { return m_last; }

private:
    QPoint inView(QPoint image) const { return m_w.view()->mapTo(m_w.window.get(), image); }
    void press(Qt::MouseButton b, QPoint p)
    {
        QTest::mousePress(m_w.window->windowHandle(), b, {}, inView(p));
        ++m_events;
    }
    void release(Qt::MouseButton b, QPoint p)
    {
        QTest::mouseRelease(m_w.window->windowHandle(), b, {}, inView(p));
        ++m_events;
    }
    void move(QPoint p)
    {
        QTest::mouseMove(m_w.window->windowHandle(), inView(p));
        ++m_events;
    }

    // The part of the picture the scroll area shows, less a pixel at each edge.
    QRect shownPicture() const
    {
        return m_w.view()->visibleRegion().boundingRect().adjusted(1, 1, -1, -1) & QRect(0, 0, PictureWidth, PictureHeight);
    }
    QPoint randomPoint(const QRect &r) { return QPoint(r.left() + int(m_random.bounded(r.width())), r.top() + int(m_random.bounded(r.height()))); }

    // A shown point of the picture clear of every marker, if one turns up.
    std::optional<QPoint> freePoint()
    {
        const QRect shown = shownPicture();
        for (int attempt = 0; attempt < 20 && !shown.isEmpty(); ++attempt) {
            const QPoint p = randomPoint(shown);
            if (m_shadow.clearOfMarkers(p))
                return p;
        }
        return std::nullopt;
    }
    // A shown marker whose centre it is on top at, with the centre.
    std::optional<std::pair<int, QPoint>> shownMarker()
    {
        const QRect shown = shownPicture();
        std::vector<int> candidates;
        for (size_t i = 0; i < m_shadow.markers.size(); ++i)
            if (shown.contains(m_shadow.markers[i].centre))
                candidates.push_back(int(i));
        for (int attempt = 0; attempt < 10 && !candidates.empty(); ++attempt) {
            const int i = candidates[m_random.bounded(quint32(candidates.size()))];
            const QPoint c = m_shadow.markers[size_t(i)].centre;
            if (m_shadow.markerAt(c) == i)
                return std::make_pair(i, c);
        }
        return std::nullopt;
    }

    void clickOnPicture(Qt::MouseButton button)
    {
        const auto p = freePoint();
        if (!p)
            return wheel();
        m_last = QStringLiteral("%1 click at (%2, %3)").arg(button == Qt::LeftButton ? "left" : "right").arg(p->x()).arg(p->y());
        press(button, *p);
        release(button, *p);
        if (button == Qt::LeftButton)
            m_shadow.add(m_shadow.current, *p);
        else if (!m_shadow.markers.empty())
            m_shadow.markers.pop_back();
    }

    void rightClickMarker()
    {
        const auto m = shownMarker();
        if (!m)
            return wheel();
        m_last = QStringLiteral("right click on marker %1 at (%2, %3)").arg(m->first).arg(m->second.x()).arg(m->second.y());
        press(Qt::RightButton, m->second);
        release(Qt::RightButton, m->second);
        m_shadow.markers.erase(m_shadow.markers.begin() + m->first);
    }

    // Grabs a marker at its centre and drags it through a few points of the view; the marker
    // follows the pointer, which counts only inside the picture.
    void dragMarker()
    {
        const auto m = shownMarker();
        if (!m)
            return wheel();
        const QPoint grab = m->second;
        const QRect shown = m_w.view()->visibleRegion().boundingRect().adjusted(1, 1, -1, -1);
        m_last = QStringLiteral("drag of marker %1 from (%2, %3)").arg(m->first).arg(grab.x()).arg(grab.y());
        press(Qt::LeftButton, grab);
        QPoint to = grab;
        const int moves = 1 + int(m_random.bounded(4));
        for (int k = 0; k < moves; ++k) {
            to = randomPoint(shown);
            move(to);
            m_last += QStringLiteral(" to (%1, %2)").arg(to.x()).arg(to.y());
        }
        release(Qt::LeftButton, to);
        const QPoint pointer(std::clamp(to.x(), 0, PictureWidth), std::clamp(to.y(), 0, PictureHeight));
        m_shadow.markers[size_t(m->first)].centre += pointer - grab;
    }

    // The pointer passes over the picture and the markers: the read-out follows, nothing else.
    void moveOnly()
    {
        const QRect shown = m_w.view()->visibleRegion().boundingRect().adjusted(1, 1, -1, -1);
        if (shown.isEmpty())
            return;
        m_last = QStringLiteral("pointer moves");
        for (int k = 0; k < 3; ++k)
            move(randomPoint(shown));
    }

    void wheel()
    {
        m_w.scrollArea()->setFocus();
        const QPointF pos = QPointF(randomPoint(shownPicture().isEmpty() ? QRect(0, 0, 10, 10) : shownPicture()));
        const int notches = int(m_random.bounded(7)) - 3;
        QWheelEvent event(pos, m_w.view()->mapToGlobal(pos), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                          m_random.bounded(4) == 0 ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_w.view(), &event);
        ++m_events;
        m_last = QStringLiteral("wheel %1 notches").arg(notches);
    }

    void scrollKey()
    {
        static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right,
                                       Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
        const Qt::Key key = keys[m_random.bounded(8)];
        m_w.scrollArea()->setFocus();
        QTest::keyClick(static_cast<QWidget *>(nullptr), key); // to the widget with the focus
        ++m_events;
        m_last = QStringLiteral("key %1").arg(int(key), 0, 16);
    }

    // The marker size box: a click into it, then an arrow key or one of its arrow buttons.
    void sizeBoxStep()
    {
        SpinEdit *box = m_w.markerSizeBox();
        const bool up = m_random.bounded(2) == 0;
        if (m_random.bounded(2) == 0) {
            QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
            QTest::keyClick(static_cast<QWidget *>(nullptr), up ? Qt::Key_Up : Qt::Key_Down);
            m_events += 3;
            m_last = QStringLiteral("size box key %1").arg(up ? "up" : "down");
        } else {
            const QList<QToolButton *> arrows = box->findChildren<QToolButton *>();
            QToolButton *arrow = nullptr;
            for (QToolButton *b : arrows)
                if (!arrow || (up ? b->y() < arrow->y() : b->y() > arrow->y()))
                    arrow = b;
            QTest::mouseClick(arrow, Qt::LeftButton);
            m_events += 2;
            m_last = QStringLiteral("size box arrow %1").arg(up ? "up" : "down");
        }
        m_shadow.size = std::clamp(m_shadow.size + (up ? 1 : -1), SizeMinimum, SizeMaximum);
    }

    void chooseClass()
    {
        const MarkerClass c = AllMarkerClasses[m_random.bounded(quint32(MarkerClassCount))];
        QWidget *target = m_random.bounded(2) == 0 ? static_cast<QWidget *>(m_w.counterField(c)) : m_w.counterCaption(c);
        QTest::mouseClick(target, Qt::LeftButton);
        m_events += 2;
        m_shadow.current = c;
        m_last = QStringLiteral("class %1 chosen").arg(QLatin1Char(classLetter(c)));
    }

    // The grid box, its spacing and the Invert button change how the picture looks, not the markers.
    void gridAndInvert()
    {
        switch (m_random.bounded(3)) {
        case 0:
            QTest::mouseClick(m_w.gridCheckBox(), Qt::LeftButton);
            m_last = QStringLiteral("grid box clicked");
            break;
        case 1:
            if (m_w.gridSpacingBox()->isEnabled()) {
                QTest::mouseClick(m_w.gridSpacingBox()->lineEdit(), Qt::LeftButton);
                QTest::keyClick(static_cast<QWidget *>(nullptr), m_random.bounded(2) ? Qt::Key_Up : Qt::Key_Down);
                ++m_events;
            }
            m_last = QStringLiteral("grid spacing stepped");
            break;
        default:
            QTest::mouseClick(m_w.invertButton(), Qt::LeftButton);
            m_last = QStringLiteral("Invert clicked");
            break;
        }
        m_events += 2;
    }

    // A marker file of n lines, some of them off the picture.
    QString writeMarkerFile(const QString &name, int n)
    {
        QByteArray text = "; soak\r\n; Color   X   Y\r\n";
        m_pending.clear();
        for (int i = 0; i < n; ++i) {
            const MarkerClass c = AllMarkerClasses[m_random.bounded(quint32(MarkerClassCount))];
            const int x = int(m_random.bounded(PictureWidth + 41)) - 20;
            const int y = int(m_random.bounded(PictureHeight + 41)) - 20;
            text += classLetter(c) + QByteArray(" ") + QByteArray::number(x) + ' ' + QByteArray::number(y) + "\r\n";
            m_pending.push_back({c, QPoint(x, y)});
        }
        const QString path = m_dir + QLatin1Char('/') + name;
        putFileBytes(path, text);
        if (name == QLatin1String("start.txt"))
            m_startMarkers = m_pending;
        return path;
    }

    void importFile(const QString &path)
    {
        m_w.prompts.answer(path);
        QTest::keyClick(m_w.window.get(), Qt::Key_I, Qt::ControlModifier);
        ++m_events;
        for (const ShadowMarker &m : path == m_bigImport ? m_startMarkers : m_pending)
            m_shadow.add(m.cls, m.centre);
        m_last = QStringLiteral("import of %1").arg(path);
    }

    // Exports through the menu's shortcut and reads the lines back: one per marker, in order.
    void exportAndCompare()
    {
        const QString path = m_dir + QStringLiteral("/export.txt");
        m_w.prompts.answer(path);
        QTest::keyClick(m_w.window.get(), Qt::Key_E, Qt::ControlModifier);
        ++m_events;
        m_last = QStringLiteral("export");
        QByteArray expected = "; " + m_w.ws->pictureFileName().toUtf8() + "\r\n; Color   X   Y\r\n";
        for (const ShadowMarker &m : m_shadow.markers)
            expected += classLetter(m.cls) + QByteArray(" ") + QByteArray::number(m.centre.x()) + ' ' +
                        QByteArray::number(m.centre.y()) + "\r\n";
        if (fileBytes(path) != expected)
            m_exportProblem = QStringLiteral("the exported file differs from the markers expected");
    }

    // Edit > Undo and then Edit > Redo by their shortcuts: whatever the last step was, the markers,
    // counts, size and class are back as they were.
    void undoAndRedo()
    {
        QTest::keyClick(m_w.window.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(m_w.window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        m_events += 2;
        m_last = QStringLiteral("undone and redone");
    }

    void clearAndRefill()
    {
        m_w.action("clearMarkersAction")->trigger();
        ++m_events;
        m_shadow.markers.clear();
        importFile(m_bigImport);
        m_last = QStringLiteral("markers cleared and imported again");
    }

public:
    QString m_exportProblem;

private:
    WindowFixture &m_w;
    QRandomGenerator m_random;
    QString m_dir;
    Shadow m_shadow;
    std::vector<ShadowMarker> m_pending, m_startMarkers;
    QString m_bigImport;
    QString m_last = QStringLiteral("start");
    int m_events = 0, m_steps = 0;
};

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void eventsKeepMarkersAndCountsRight()
    {
        const quint32 seed = qEnvironmentVariableIsSet("SPOTRA_SOAK_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("SPOTRA_SOAK_SEED"))
                                 : QRandomGenerator::system()->generate() % 1000000000u;
        const int wanted = qEnvironmentVariableIsSet("SPOTRA_SOAK_EVENTS") ? qEnvironmentVariableIntValue("SPOTRA_SOAK_EVENTS")
                                                                           : 100000;
        qInfo("soak seed %u (repeat with SPOTRA_SOAK_SEED=%u)", seed, seed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        WindowFixture w;
        Soak soak(w, seed, dir.path());
        soak.start();
        VERIFY_NO_PROBLEM(soak.check());
        QCOMPARE(w.ws->store().markerCount(), StartMarkers);
        while (soak.events() < wanted) {
            soak.step();
            QString problem = soak.check();
            if (problem.isEmpty())
                problem = soak.m_exportProblem;
            if (problem.isEmpty() && !w.prompts.errors.isEmpty())
                problem = QStringLiteral("error box: ") + w.prompts.errors.first().second;
            if (!problem.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, step %2 (%3): %4").arg(seed).arg(soak.steps()).arg(soak.lastStep(), problem)));
        }
        QVERIFY(w.window->isVisible());
        qInfo("%d events in %d steps, %d markers at the end", soak.events(), soak.steps(), int(w.ws->store().markerCount()));
    }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
