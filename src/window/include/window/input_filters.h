#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace spotra {

class PictureScrollArea;

// The filters the main window sets on the application's events, one concern each. Each watches
// the whole application from when it is made until it goes.
class ApplicationEventFilter : public QObject {
    Q_OBJECT
public:
    explicit ApplicationEventFilter(QObject *parent);
    ~ApplicationEventFilter() override;
};

// While active() holds, the mouse, key and wheel input to the objects held() names is dropped.
class InputHold : public ApplicationEventFilter {
    Q_OBJECT
public:
    InputHold(std::function<bool()> active, std::function<bool(QObject *)> held, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool()> m_active;
    std::function<bool(QObject *)> m_held;
};

// A click in the window outside the tool strip's number box being typed into ends the typing: a
// control that takes the focus on a click takes it (so the other box can be typed into next), any
// other click sends the focus to the picture. Either way the box, losing the focus, brings its value
// into its range.
class NumberBoxLeaving : public ApplicationEventFilter {
    Q_OBJECT
public:
    NumberBoxLeaving(QWidget *window, QWidget *picture);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QWidget *m_picture;
};

// The wheel acts on the control with the keyboard focus wherever the pointer is (see WheelRoute):
// the window's wheel events go to the picture's scroll view while it has the focus, to the control
// under the pointer where that is its rule, and nowhere else.
class WheelToFocus : public ApplicationEventFilter {
    Q_OBJECT
public:
    WheelToFocus(QWidget *window, PictureScrollArea *picture);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    PictureScrollArea *m_picture;
};

} // namespace spotra
