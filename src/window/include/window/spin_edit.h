#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace spotra {

class SpinLineEdit;

// A whole-number box with two arrow buttons, after the classic Windows spin edit.
//
// Unlike QSpinBox it does not validate what is typed: the text may hold anything a paste brings,
// and value() reads it leniently (the minimum when it is no whole number, not limited to the range).
// Only typed characters are filtered. A value outside the range is brought back to the nearer
// bound when the box loses the keyboard focus. changed() follows every change of the text, and
// editingEnded() tells when the user is done with the box, so that the owner may send the focus on.
class SpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);
    ~SpinEdit() override;

    // The text as a whole number (optional sign, decimal digits, signed 32 bits), else minimum().
    int value() const;
    // Shows v limited to minimum()..maximum(); no change, no changed(), when the text already says so.
    void setValue(int v);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The text is left alone; a maximum below the minimum is raised to it (and the other way round).
    void setMinimum(int minimum);
    void setMaximum(int maximum);

    QString text() const;
    void setText(const QString &text);

    QLineEdit *lineEdit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Width of the arrow column at the right.
    static constexpr int ArrowWidth = 13;

signals:
    // Every change of the text: typing, pasting, the arrows, setValue/setText and the correction
    // on focus loss. Handlers may move the focus away from the box.
    void changed();
    // The user is done with the box for now: a step by an arrow or the Up/Down key, Enter, or Tab
    // after typing (Tab without typing just moves on along the tab order, so that the keyboard can
    // reach every control). Typing alone never ends the editing. A handler that moves the focus away
    // brings a value outside the range into it; where none does, Enter brings it into the range in
    // place and Tab moves on along the tab order.
    void editingEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SpinLineEdit;

    void stepBy(int delta);
    void endEditing(QKeyEvent *key);
    void limitToRange();
    void editLostFocus();
    void layoutArrows();

    SpinLineEdit *m_edit = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    int m_minimum = 0;
    int m_maximum = 99;
    bool m_correcting = false;
    bool m_typed = false; // the user changed the text since the box got the focus
};

// Reads text as a whole number: an optional '+' or '-', then one or more ASCII digits, nothing else,
// and the result must fit in signed 32 bits. Anything else gives no value.
std::optional<int> readWholeNumber(QStringView text);

} // namespace spotra
