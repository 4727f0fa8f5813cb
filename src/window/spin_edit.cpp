#include "window/spin_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace spotra {

std::optional<int> readWholeNumber(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    // Leading zeros are fine; the magnitude check stops long digit runs before they overflow.
    const qint64 limit = negative ? qint64(INT_MAX) + 1 : qint64(INT_MAX);
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

namespace {

// The characters that may be typed: digits, signs and the locale's decimal separator. Pasted
// text is not filtered at all.
bool typeable(QStringView text)
{
    const QString decimalPoint = QLocale().decimalPoint();
    return std::all_of(text.begin(), text.end(), [&](QChar c) {
        return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || decimalPoint.contains(c);
    });
}

// Whether QLineEdit would insert the key's text, as opposed to treating the key as a shortcut
// (Ctrl+V) or an editing key (Backspace). Mirrors the line edit's own test.
bool insertsText(const QKeyEvent &event)
{
    const QString text = event.text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    const QChar c = text.front();
    return c.isPrint() || c.category() == QChar::Other_Format
        || c.category() == QChar::Other_PrivateUse || c.isHighSurrogate();
}

} // namespace

// The text part of the box: filters typed characters, turns Up/Down into steps, Enter and Tab into
// the end of the editing, and reports the loss of the focus.
class SpinLineEdit : public QLineEdit {
public:
    explicit SpinLineEdit(SpinEdit *owner) : QLineEdit(owner), m_owner(owner) {}

    // Called when the box goes away: QWidget's destructor still moves the focus off this edit
    // after the box's own part is gone, and that must not reach it.
    void detach() { m_owner = nullptr; }

    // Where the text and the arrows go: inside the frame.
    QRect contentsArea() const
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }

protected:
    // Tab and Backtab reach a widget's event() and move the focus before keyPressEvent sees them.
    bool event(QEvent *event) override
    {
        if (m_owner && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_owner->m_typed) {
                m_owner->endEditing(key);
                if (hasFocus())
                    return QLineEdit::event(event);
                event->accept();
                return true;
            }
        }
        return QLineEdit::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!m_owner) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Up:
            event->accept();
            m_owner->stepBy(1);
            return;
        case Qt::Key_Down:
            event->accept();
            m_owner->stepBy(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepted either way, so that Enter does not travel on to a default button.
            event->accept();
            m_owner->endEditing(nullptr);
            return;
        default:
            break;
        }
        if (insertsText(*event) && !typeable(event->text())) {
            refuse(event);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    // Text composed by an input method counts as typed.
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        if (!m_owner || typeable(event->commitString())) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        QApplication::beep();
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&withoutCommit);
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        if (m_owner)
            m_owner->m_typed = false;
        QLineEdit::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Switching to another window or opening the context menu leaves the box the window's
        // focused control, so only a move to another control counts as leaving it.
        if (m_owner && event->reason() != Qt::ActiveWindowFocusReason
            && event->reason() != Qt::PopupFocusReason)
            m_owner->editLostFocus();
    }

private:
    static void refuse(QKeyEvent *event)
    {
        // Accepted, so that the key does not travel on to the parent (Enter to a default button).
        event->accept();
        QApplication::beep();
    }

    SpinEdit *m_owner;
};

namespace {

QToolButton *makeArrow(Qt::ArrowType direction, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(direction);
    // Clicking an arrow must not take the focus from the text, or the box would count as left.
    // A click still brings the focus into the box: Qt passes it up to the box, our focus proxy.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(400);
    button->setAutoRepeatInterval(100);
    return button;
}

} // namespace

SpinEdit::SpinEdit(QWidget *parent)
    : QWidget(parent),
      m_edit(new SpinLineEdit(this)),
      m_up(makeArrow(Qt::UpArrow, this)),
      m_down(makeArrow(Qt::DownArrow, this))
{
    m_edit->setTextMargins(0, 0, ArrowWidth, 0);
    m_edit->setText(QString::number(m_minimum));
    setFocusPolicy(m_edit->focusPolicy());
    setFocusProxy(m_edit);
    setSizePolicy(m_edit->sizePolicy());

    connect(m_edit, &QLineEdit::textChanged, this, &SpinEdit::changed);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    // pressed, not clicked: the step comes with the press and again with each auto-repeat.
    connect(m_up, &QToolButton::pressed, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::pressed, this, [this] { stepBy(-1); });
}

SpinEdit::~SpinEdit()
{
    m_edit->detach();
    m_edit->disconnect(this);
    m_up->disconnect(this);
    m_down->disconnect(this);
}

int SpinEdit::value() const
{
    return readWholeNumber(m_edit->text()).value_or(m_minimum);
}

void SpinEdit::setValue(int v)
{
    const QString text = QString::number(std::clamp(v, m_minimum, m_maximum));
    if (text != m_edit->text())
        m_edit->setText(text);
}

void SpinEdit::setMinimum(int minimum)
{
    m_minimum = minimum;
    m_maximum = std::max(m_maximum, minimum);
}

void SpinEdit::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_minimum = std::min(m_minimum, maximum);
}

QString SpinEdit::text() const
{
    return m_edit->text();
}

void SpinEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

QLineEdit *SpinEdit::lineEdit() const
{
    return m_edit;
}

QSize SpinEdit::sizeHint() const
{
    const int digits = m_edit->fontMetrics().horizontalAdvance(QStringLiteral("-00000"));
    return {digits + ArrowWidth + 12, m_edit->sizeHint().height()};
}

QSize SpinEdit::minimumSizeHint() const
{
    return {ArrowWidth + 16, m_edit->minimumSizeHint().height()};
}

void SpinEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edit->setGeometry(rect());
    layoutArrows();
}

void SpinEdit::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        layoutArrows();
}

void SpinEdit::stepBy(int delta)
{
    const qint64 next = qint64(value()) + delta;
    setValue(int(std::clamp<qint64>(next, m_minimum, m_maximum)));
    emit editingEnded();
}

void SpinEdit::endEditing(QKeyEvent *key)
{
    // The owner usually sends the focus elsewhere, and the loss of the focus limits the value.
    m_typed = false;
    emit editingEnded();
    // Enter with the focus still here limits the value in place; Tab goes on to move the focus.
    if (!key && m_edit->hasFocus())
        limitToRange();
}

void SpinEdit::editLostFocus()
{
    // Only a move to a widget outside the box counts (the arrows never take the focus anyway).
    const QWidget *now = QApplication::focusWidget();
    if (now && isAncestorOf(now))
        return;
    limitToRange();
}

void SpinEdit::limitToRange()
{
    // The correction's own changed() may move the focus about again; one correction is enough.
    if (m_correcting)
        return;
    const int v = value();
    const int bounded = std::clamp(v, m_minimum, m_maximum);
    if (bounded == v)
        return;
    const QScopedValueRollback correcting(m_correcting, true);
    m_edit->setText(QString::number(bounded));
}

void SpinEdit::layoutArrows()
{
    // The arrows sit inside the edit's frame at the right, over the room the text margin keeps free.
    const QRect area = m_edit->contentsArea().translated(m_edit->pos());
    const int width = std::min(ArrowWidth, std::max(area.width(), 0));
    const int x = area.right() + 1 - width;
    const int upHeight = area.height() / 2;
    m_up->setGeometry(x, area.top(), width, upHeight);
    m_down->setGeometry(x, area.top() + upHeight, width, area.height() - upHeight);
    m_up->raise();
    m_down->raise();
}

} // namespace spotra
