/*
 * Drives a real SpinEdit in a shown window with simulated keys, clicks, pastes and focus changes,
 * and checks its text, value() and signals. The box starts each test, and each data row, with the
 * range 4 to 1000, the text "50" and the focus on a neighbouring button. Most editing tests then
 * click into the box and select its text, so that the first key replaces "50", and compare the
 * values recorded at changed() with an expected list. That list shows the order of typing and
 * correction, not just the end result. The tests need a window that can become active, and they
 * share the clipboard and the default locale.
 */
#include "window/spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <climits>
#include <memory>

using namespace spotra;

namespace {

// What a slot on changed() does with the focus in correctionOnFocusLoss(). With None no such slot
// is connected and the test leaves the box with Tab; BounceFocus sends the focus back to the box
// and away again.
enum class Handler { None, MoveFocus, BounceFocus };

// Sends each character as a key click to whichever widget has the focus at that moment, as a user's
// typing would go.
void typeIntoFocus(const QString &text)
{
    // The target is looked up again for each character because a changed() handler may move the
    // focus between two of them. QTest::keyClicks() on the edit would go on delivering there after
    // it had lost the focus. A failing QVERIFY ends just this helper, not the test that called it.
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, c.toLatin1());
    }
}

} // namespace

// Lets Handler be a test data column. The macro has to stand at global scope, outside the unnamed
// namespace, and before the first use of the type as a column.
Q_DECLARE_METATYPE(Handler)

class SpinEditTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through the Qt parent link, like m_other. The pointer dangles after
    // cleanup() until the next init() sets it again.
    SpinEdit *m_spin = nullptr;
    QPushButton *m_other = nullptr;
    // Filled by the lambda that init() connects. An entry stands for one signal, so the same
    // number can appear twice in a row when the text changes but its value does not.
    QList<int> m_values; // value() at each changed()

    QLineEdit *edit() const { return m_spin->lineEdit(); }

    // The arrow under a point near the right edge, found the way a click would find it.
    QToolButton *arrow(bool up) const
    {
        // In the 49 by 26 box of init() the points are (45, 4) for up and (45, 22) for down. The
        // result is null if no visible child lies there or if it is not a QToolButton. A disabled
        // arrow is still found.
        const QPoint at(m_spin->width() - 4, up ? 4 : m_spin->height() - 4);
        return qobject_cast<QToolButton *>(m_spin->childAt(at));
    }

    // Clicks near the left edge, clear of the arrows, and then selects all, so that the next
    // accepted key or paste replaces the whole text instead of adding to it.
    void focusBoxAndSelectAll()
    {
        QTest::mouseClick(edit(), Qt::LeftButton, {}, QPoint(4, edit()->height() / 2));
        QVERIFY(edit()->hasFocus());
        QTest::keyClick(edit(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit()->selectedText(), edit()->text());
    }

private slots:
    // Fixes the decimal separator to a point, whatever the locale of the machine that runs the
    // tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 100);
        m_spin = new SpinEdit(m_window.get());
        m_spin->setMinimum(4);
        m_spin->setMaximum(1000);
        // Set after the range, because setValue() limits its argument to the minimum and maximum
        // in force at the call.
        m_spin->setValue(50);
        m_spin->setGeometry(424, 8, 49, 26);
        m_other = new QPushButton(QStringLiteral("Other"), m_window.get());
        m_other->setGeometry(10, 50, 80, 26);
        // With just these two controls, Tab leads from the box to the button, and from the button
        // it wraps round to the box. focusByTabAndClick() relies on the second.
        QWidget::setTabOrder(m_spin, m_other);
        m_window->show();
        m_window->activateWindow();
        // hasFocus() is true just in the active window, so the focus checks would fail if a test
        // began before the activation arrived.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_other->setFocus();
        m_values.clear();
        // Connected last, so the setup above leaves no entries. It also runs before any changed()
        // handler a test connects later, which means that a value is recorded before such a
        // handler moves the focus.
        connect(m_spin, &SpinEdit::changed, this, [this] { m_values << m_spin->value(); });
    }

    void cleanup()
    {
        m_window.reset();
        // Done here and not in typing(), because a failed check returns from the test at once and
        // would leave the German locale set for the tests after it.
        QLocale::setDefault(QLocale::c());
    }

    void valueReadsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "50" << 50;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("plus sign") << "+7" << 7;
        QTest::newRow("minus zero") << "-0" << 0;
        QTest::newRow("leading zeros") << "0012" << 12;
        // More digits than an int can have, yet the number is 12: the length of the text alone
        // must not make it count as too large.
        QTest::newRow("many leading zeros") << "0000000000000000000012" << 12;
        QTest::newRow("below range, not limited") << "2" << 2;
        QTest::newRow("above range, not limited") << "1234" << 1234;
        QTest::newRow("largest") << "2147483647" << INT_MAX;
        QTest::newRow("smallest") << "-2147483648" << INT_MIN;
        // From this row on the text is not a whole number that fits an int, so the expected 4 is
        // the minimum standing in. "2147483648" gives 4 too, rather than wrapping round to a
        // negative number.
        QTest::newRow("empty") << "" << 4;
        QTest::newRow("lone minus") << "-" << 4;
        QTest::newRow("lone plus") << "+" << 4;
        QTest::newRow("decimal point") << "." << 4;
        QTest::newRow("fraction") << "12.5" << 4;
        QTest::newRow("letters") << "abc" << 4;
        QTest::newRow("digits then letter") << "12a" << 4;
        QTest::newRow("two signs") << "--5" << 4;
        QTest::newRow("sign after digits") << "5-" << 4;
        QTest::newRow("spaces") << " 12 " << 4;
        QTest::newRow("one past largest") << "2147483648" << 4;
        QTest::newRow("one past smallest") << "-2147483649" << 4;
        QTest::newRow("eleven digits") << "99999999999" << 4;
        // Arabic-Indic one and two. Unicode counts them as digits, so a check based on
        // QChar::isDigit() would accept them; value() must not.
        QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << 4;
    }
    void valueReadsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        m_spin->setText(text);
        QCOMPARE(m_spin->text(), text);
        QCOMPARE(m_spin->value(), value);
    }

    void minimumStandsInForNoNumber()
    {
        m_spin->setText(QStringLiteral("x"));
        m_spin->setMinimum(8);
        QCOMPARE(m_spin->value(), 8);
        QCOMPARE(m_spin->text(), QStringLiteral("x")); // a new range leaves the text alone
    }

    void setValueLimitsToRange_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");
        QTest::newRow("inside") << 60 << "60" << 1;
        QTest::newRow("above") << 2000 << "1000" << 1;
        QTest::newRow("below") << -5 << "4" << 1;
        // Setting the value already shown gives no changed(), whereas 2000 is limited first and
        // reported once, as 1000.
        QTest::newRow("same as shown") << 50 << "50" << 0;
    }
    void setValueLimitsToRange()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QFETCH(int, changes);
        m_spin->setValue(value);
        QCOMPARE(m_spin->text(), text);
        QCOMPARE(m_values.size(), changes);
    }

    void typing_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QLocale::c() << "0123456789" << "0123456789";
        QTest::newRow("signs and point") << QLocale::c() << "+-." << "+-.";
        QTest::newRow("letters refused") << QLocale::c() << "1a2B" << "12";
        QTest::newRow("space refused") << QLocale::c() << "1 2" << "12";
        QTest::newRow("comma is no separator here") << QLocale::c() << "1,5" << "15";
        // A refused key must not delete the selection either. All of "50" is selected here, and it
        // is still there after five refused keys.
        QTest::newRow("only refused keys keep the text") << QLocale::c() << "x*/=e" << "50";
        QTest::newRow("local separator") << QLocale(QLocale::German) << "1,5" << "1,5";
        QTest::newRow("point is no separator there") << QLocale(QLocale::German) << "1.5" << "15";
    }
    void typing()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        // init() has already built the box by now, so the German rows pass just if the box looks
        // up the default locale later than in its constructor.
        QLocale::setDefault(locale);
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), keys);
        QCOMPARE(m_spin->text(), text);
        // One change for each accepted character, none for a refused one.
        QCOMPARE(m_values.size(), text == QLatin1String("50") ? 0 : text.size());
    }

    // Enter ends the editing: editingEnded() lets the owner move the focus; where it does not,
    // the value is brought into the range in place. Enter never travels on (returnPressed, a
    // default button).
    void enterEndsTheEditing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("handlerMovesFocus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");
        using L = QList<int>;
        QTest::newRow("return, in range") << int(Qt::Key_Return) << "77" << false << "77" << L{7, 77};
        QTest::newRow("return, below range") << int(Qt::Key_Return) << "2" << false << "4" << L{2, 4};
        QTest::newRow("keypad enter, above range") << int(Qt::Key_Enter) << "1500" << false << "1000"
                                                   << L{1, 15, 150, 1500, 1000};
        // The list matches that of the row without a handler. Typing 2 records 2, and the
        // correction to 4 comes once, although both the Enter key and the loss of focus could
        // cause it.
        QTest::newRow("return, focus moved on") << int(Qt::Key_Return) << "2" << true << "4" << L{2, 4};
        QTest::newRow("return, nothing typed") << int(Qt::Key_Return) << "" << false << "50" << L{};
    }
    void enterEndsTheEditing()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(bool, handlerMovesFocus);
        QFETCH(QString, text);
        QFETCH(QList<int>, values);
        focusBoxAndSelectAll();
        if (typed.isEmpty())
            edit()->deselect();
        QTest::keyClicks(edit(), typed);
        QVERIFY(edit()->hasFocus());
        if (handlerMovesFocus)
            connect(m_spin, &SpinEdit::editingEnded, m_other, [this] { m_other->setFocus(); });
        // Created after the typing, so the count of 1 belongs to the Enter key alone. That holds
        // for the row with nothing typed as well: Enter ends the editing even if the text is
        // untouched.
        QSignalSpy ended(m_spin, &SpinEdit::editingEnded);
        QSignalSpy returnPressed(edit(), &QLineEdit::returnPressed);
        QTest::keyClick(edit(), Qt::Key(key));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(returnPressed.count(), 0);
        QCOMPARE(m_spin->text(), text);
        QCOMPARE(m_values, values);
        QCOMPARE(edit()->hasFocus(), !handlerMovesFocus);
    }

    // Tab with nothing typed is plain keyboard navigation: it moves on and ends nothing.
    void tabWithoutTypingMovesOn()
    {
        QSignalSpy ended(m_spin, &SpinEdit::editingEnded);
        focusBoxAndSelectAll();
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(ended.count(), 0);
        QVERIFY(m_other->hasFocus());
    }

    // The text goes from "1" to "12" (the x is refused), back to "1" by Backspace and to "17" by
    // the paste. None of these steps may emit editingEnded(); the Tab after them does so once,
    // unlike the Tab in tabWithoutTypingMovesOn().
    void typingDoesNotEndTheEditing()
    {
        QSignalSpy ended(m_spin, &SpinEdit::editingEnded);
        focusBoxAndSelectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("7"));
        QTest::keyClicks(edit(), QStringLiteral("1x2"));
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("17"));
        QCOMPARE(ended.count(), 0);
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(ended.count(), 1);
        QVERIFY(m_other->hasFocus()); // nobody moved the focus: Tab went on along the tab order
    }

    // Checks that the filter on typed characters lets the editing keys and shortcuts through to
    // the line edit. "123" loses its 1 to Delete and its 3 to Backspace; the 9 typed before the
    // remaining 2 makes "92".
    void editingKeysWork()
    {
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), QStringLiteral("123"));
        QTest::keyClick(edit(), Qt::Key_Home);
        QTest::keyClick(edit(), Qt::Key_Delete);
        QCOMPARE(m_spin->text(), QStringLiteral("23"));
        QTest::keyClick(edit(), Qt::Key_End);
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QCOMPARE(m_spin->text(), QStringLiteral("2"));
        QTest::keyClick(edit(), Qt::Key_Left);
        QTest::keyClicks(edit(), QStringLiteral("9"));
        QCOMPARE(m_spin->text(), QStringLiteral("92"));
        QTest::keyClick(edit(), Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(edit()->selectedText(), QStringLiteral("2"));

        QTest::keyClick(edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("92"));
        QTest::keyClick(edit(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), QString());
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("9292"));
        // One undo takes back one paste, so "9292" becomes "92" and not the empty text.
        QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("92"));
    }

    // The letters, space and comma would be refused as typed keys but arrive by paste. The paste
    // is one change, and as the text is no number the recorded value is the minimum, 4.
    void pasteIsNotFiltered()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("a b,c"));
        focusBoxAndSelectAll();
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_spin->text(), QStringLiteral("a b,c"));
        QCOMPARE(m_values, QList<int>{4});
    }

    void stepping_data()
    {
        QTest::addColumn<bool>("byArrow");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        // The step is taken from the number as it stands and the result is limited afterwards: 2
        // up is 3, shown as 4, and 2000 down is 1999, shown as 1000. Without a number the step
        // starts at the minimum, so "abc" up gives 5. From the largest int, adding 1 in an int
        // would overflow, yet 1000 is expected.
        const struct {
            const char *name;
            bool up;
            const char *start;
            const char *text;
        } rows[] = {
            {"up", true, "50", "51"},
            {"down", false, "50", "49"},
            {"up to maximum", true, "999", "1000"},
            {"up at maximum", true, "1000", "1000"},
            {"down at minimum", false, "4", "4"},
            {"up from below range", true, "2", "4"},
            {"down from above range", false, "2000", "1000"},
            {"up from no number", true, "abc", "5"},
            {"down from empty", false, "", "4"},
            {"up from largest", true, "2147483647", "1000"},
            {"down from smallest", false, "-2147483648", "4"},
            {"up from signed", true, "+50", "51"},
        };
        for (const auto &row : rows) {
            // Runs each row with the key and with the arrow, since both must give the same result.
            for (const bool byArrow : {false, true}) {
                QTest::addRow("%s, %s", row.name, byArrow ? "arrow" : "key")
                    << byArrow << row.up << QString::fromLatin1(row.start)
                    << QString::fromLatin1(row.text);
            }
        }
    }
    void stepping()
    {
        QFETCH(bool, byArrow);
        QFETCH(bool, up);
        QFETCH(QString, start);
        QFETCH(QString, text);
        m_spin->setText(start);
        QTest::mouseClick(edit(), Qt::LeftButton, {}, QPoint(4, edit()->height() / 2));
        // Drops the change that setText() may have caused, so that just the step is counted below.
        m_values.clear();
        QSignalSpy ended(m_spin, &SpinEdit::editingEnded);
        if (byArrow) {
            QToolButton *button = arrow(up);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::keyClick(edit(), up ? Qt::Key_Up : Qt::Key_Down);
        }
        QCOMPARE(m_spin->text(), text);
        // A step that ends on the text it started from, such as up at 1000, must not report a
        // change.
        QCOMPARE(m_values.size(), text == start ? 0 : 1);
        QCOMPARE(ended.count(), 1); // every step ends the editing, also one that changes nothing
        QVERIFY(edit()->hasFocus());
    }

    void arrowsDoNotTakeTheFocus()
    {
        // An out-of-range text while the box has the focus: a click on an arrow steps from it,
        // with no correction first (which would happen if the click took the focus away).
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), QStringLiteral("1"));
        // The step from 1 gives 2, which is limited to 4. Had the click taken the focus away
        // first, 1 would have been corrected to 4 and then stepped to 5.
        QTest::mouseClick(arrow(true), Qt::LeftButton);
        QVERIFY(edit()->hasFocus());
        QCOMPARE(m_spin->text(), QStringLiteral("4"));
        QCOMPARE(m_values, (QList<int>{1, 4}));
    }

    // The focus starts on the other button. Pressing an arrow brings it into the edit, and the
    // same click still makes its step from 50 to 49.
    void arrowPressFocusesTheBox()
    {
        QVERIFY(m_other->hasFocus());
        QTest::mouseClick(arrow(false), Qt::LeftButton);
        QVERIFY(edit()->hasFocus());
        QCOMPARE(m_spin->text(), QStringLiteral("49"));
    }

    void heldArrowRepeats()
    {
        QToolButton *up = arrow(true);
        QTest::mousePress(up, Qt::LeftButton);
        QCOMPARE(m_spin->value(), 51); // the first step comes with the press
        // Two more steps have to come from auto-repeat while the button is held down. The macro
        // keeps the event loop running, which the repeat timer needs, and gives up after a
        // timeout.
        QTRY_VERIFY(m_spin->value() >= 53);
        QTest::mouseRelease(up, Qt::LeftButton);
    }

    void correctionOnFocusLoss_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<Handler>("handler");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");
        using L = QList<int>;
        const Handler none = Handler::None;
        const Handler move = Handler::MoveFocus;
        QTest::newRow("below range") << "2" << false << none << "4" << L{2, 4};
        QTest::newRow("zero") << "0" << false << none << "4" << L{0, 4};
        // The lone "-" is no number and records 4, "-3" records -3, and the correction on Tab
        // records 4 again.
        QTest::newRow("negative") << "-3" << false << none << "4" << L{4, -3, 4};
        QTest::newRow("above range") << "1500" << false << none << "1000" << L{1, 15, 150, 1500, 1000};
        QTest::newRow("inside range untouched") << "77" << false << none << "77" << L{7, 77};
        QTest::newRow("at maximum untouched") << "1000" << false << none << "1000" << L{1, 10, 100, 1000};
        // "12." and "12.5" are no whole numbers, so both record 4. The text is not corrected on
        // leaving, which is why no fifth entry follows.
        QTest::newRow("no number stays as typed") << "12.5" << false << none << "12.5" << L{1, 12, 4, 4};
        QTest::newRow("lone sign stays") << "-" << false << none << "-" << L{4};
        QTest::newRow("pasted above range") << "1234" << true << none << "1000" << L{1234, 1000};
        // Far above the maximum, but too large for an int and so no number: it stays as pasted
        // instead of becoming 1000.
        QTest::newRow("pasted too many digits") << "99999999999" << true << none << "99999999999" << L{4};

        // The handler moves the focus away inside changed(), so the correction runs inside it and
        // typing stops after the first character.
        QTest::newRow("handler, below range") << "2" << false << move << "4" << L{2, 4};
        QTest::newRow("handler, zero") << "0" << false << move << "4" << L{0, 4};
        // The 1 moves the focus and is corrected to 4 at once; 5, 0 and 0 then go to the other
        // button. In the next row the first 7 is already in range, so it stays and nothing is
        // corrected.
        QTest::newRow("handler, typing stops") << "1500" << false << move << "4" << L{1, 4};
        QTest::newRow("handler, inside range") << "77" << false << move << "7" << L{7};
        QTest::newRow("handler, pasted above range") << "1234" << true << move << "1000" << L{1234, 1000};
        QTest::newRow("handler, pasted no number") << "abc" << true << move << "abc" << L{4};
        QTest::newRow("handler bouncing the focus") << "2" << false << Handler::BounceFocus << "4" << L{2, 4};
    }
    void correctionOnFocusLoss()
    {
        QFETCH(QString, input);
        QFETCH(bool, pasted);
        QFETCH(Handler, handler);
        QFETCH(QString, text);
        QFETCH(QList<int>, values);

        focusBoxAndSelectAll();
        if (handler == Handler::MoveFocus) {
            connect(m_spin, &SpinEdit::changed, m_other, [this] { m_other->setFocus(); });
        } else if (handler == Handler::BounceFocus) {
            // The correction emits changed() itself, so this handler runs again inside the first
            // run and gives the box the focus while it is being left. The expected {2, 4} means
            // that this causes neither a second correction nor an endless loop.
            connect(m_spin, &SpinEdit::changed, m_other, [this] {
                m_spin->setFocus();
                m_other->setFocus();
            });
        }
        if (pasted) {
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            typeIntoFocus(input);
        }
        // With a handler the focus has already gone by now, and a Tab from the other button would
        // lead back into the box.
        if (handler == Handler::None) {
            QVERIFY(edit()->hasFocus());
            QTest::keyClick(edit(), Qt::Key_Tab);
        }
        QVERIFY(m_other->hasFocus());
        QCOMPARE(m_spin->text(), text);
        QCOMPARE(m_values, values);
    }

    // Leaving by mouse must correct just as Tab does. It depends on the push button taking the
    // focus when clicked.
    void leavingByClickCorrects()
    {
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), QStringLiteral("2"));
        QTest::mouseClick(m_other, Qt::LeftButton);
        QVERIFY(m_other->hasFocus());
        QCOMPARE(m_spin->text(), QStringLiteral("4"));
        QCOMPARE(m_values, (QList<int>{2, 4}));
    }

    // Another window or a popup menu (the edit's context menu) takes the focus only for a while:
    // the box stays the window's focused control, so that is no leaving.
    void otherWindowOrPopupIsNoLeaving_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::newRow("another window") << false;
        QTest::newRow("popup menu") << true;
    }
    void otherWindowOrPopupIsNoLeaving()
    {
        QFETCH(bool, popup);
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), QStringLiteral("2"));
        if (popup) {
            QMenu menu;
            menu.addAction(QStringLiteral("Paste"));
            // popup() returns at once, unlike exec(), so the text can be checked while the menu is
            // still open.
            menu.popup(m_spin->mapToGlobal(QPoint(0, m_spin->height())));
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QCOMPARE(m_spin->text(), QStringLiteral("2"));
            menu.close();
        } else {
            QWidget elsewhere;
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            QVERIFY(!edit()->hasFocus());
            QCOMPARE(m_spin->text(), QStringLiteral("2"));
            // The way back comes before the end of this block, where the local window is
            // destroyed.
            m_window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        }
        QVERIFY(edit()->hasFocus());
        QCOMPARE(m_spin->text(), QStringLiteral("2"));
        // This is the real leaving. The 2 has survived the detour and is corrected to 4 just now,
        // so the correction was put off, not dropped.
        QTest::keyClick(edit(), Qt::Key_Tab);
        QCOMPARE(m_spin->text(), QStringLiteral("4"));
        QCOMPARE(m_values, (QList<int>{2, 4}));
    }

    void focusByTabAndClick()
    {
        QTest::keyClick(m_other, Qt::Key_Tab);
        QVERIFY(edit()->hasFocus());
        QCOMPARE(edit()->selectedText(), QStringLiteral("50"));
        m_other->setFocus();
        QTest::mouseClick(edit(), Qt::LeftButton, {}, QPoint(4, edit()->height() / 2));
        QVERIFY(edit()->hasFocus());
        m_other->setFocus();
        // Focus given to the SpinEdit itself has to end up in its inner edit, so an owner need not
        // know about that child.
        m_spin->setFocus();
        QVERIFY(edit()->hasFocus());
        // Coming and going without typing, with 50 inside the range, must not report a change.
        QVERIFY(m_values.isEmpty());
    }

    void disabledBoxTakesNoInput()
    {
        m_spin->setEnabled(false);
        QVERIFY(!edit()->isEnabled());
        QToolButton *up = arrow(true);
        QVERIFY(up);
        QVERIFY(!up->isEnabled());
        QVERIFY(!arrow(false)->isEnabled());
        QTest::mouseClick(up, Qt::LeftButton);
        QTest::keyClick(m_other, Qt::Key_Tab);
        QVERIFY(!edit()->hasFocus());
        // Sent straight to the edit although it has no focus, to show that the disabled state
        // itself keeps the key out.
        QTest::keyClicks(edit(), QStringLiteral("7"));
        QCOMPARE(m_spin->text(), QStringLiteral("50"));
        QVERIFY(m_values.isEmpty());
    }

    void destroyedWhileHoldingOutOfRange()
    {
        focusBoxAndSelectAll();
        QTest::keyClicks(edit(), QStringLiteral("2"));
        // Removes the recording lambda of init(). It calls m_spin->value(), which must not run on
        // a box that is half destroyed.
        m_spin->disconnect(this);
        QSignalSpy changed(m_spin, &SpinEdit::changed);
        QSignalSpy textChanged(edit(), &QLineEdit::textChanged);
        // Deleting the child takes it out of m_window's list of children, so cleanup() does not
        // delete it a second time. The 2 it holds is below the minimum and would be corrected on
        // an ordinary loss of focus.
        delete m_spin; // takes the focus from the edit on the way
        QCOMPARE(changed.count(), 0);
        QCOMPARE(textChanged.count(), 0); // no correction on a box that is going away
        QVERIFY(m_other->hasFocus() || !QApplication::focusWidget());
    }

    void arrowsFitTheBox_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("spacing box") << QSize(49, 26);
        QTest::newRow("size box") << QSize(41, 26);
    }
    void arrowsFitTheBox()
    {
        QFETCH(QSize, size);
        m_spin->resize(size);
        QToolButton *up = arrow(true);
        QToolButton *down = arrow(false);
        QVERIFY(up && down && up != down);
        QVERIFY(m_spin->rect().contains(up->geometry()));
        QVERIFY(m_spin->rect().contains(down->geometry()));
        // QRect::bottom() is the last row inside the rectangle, so the strict comparison means
        // that the arrows share no row: one that ends at row 12 allows the other to start at 13.
        QVERIFY(up->geometry().bottom() < down->geometry().top());
        QVERIFY(up->width() >= 11 && up->width() <= 15);
        QCOMPARE(down->width(), up->width());
        QVERIFY(up->height() >= 8 && down->height() >= 8);

        // The text, even when it is too wide, stays clear of the arrows.
        m_spin->setText(QStringLiteral("100000"));
        // Puts the cursor behind the last digit without selecting, so its position marks the right
        // end of the visible text.
        edit()->end(false);
        m_spin->grab(); // the line edit scrolls its text when it paints
        const QRect cursor = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor rectangle is in the edit's coordinates and has to be mapped to the box before
        // it can be compared with the arrow's left edge.
        QVERIFY(edit()->mapTo(m_spin, cursor.center()).x() < up->x());
    }
};

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(SpinEditTest)
#include "spin_edit_test.moc"
