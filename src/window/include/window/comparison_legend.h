#pragma once

#include <QFrame>

namespace spotra {

// The key to the comparison drawn over the picture: a pair joined by a line in its class colour
// (matched), a ring in the class colour (missed: in the reference only) and a magenta ring
// (extra: in the window only). It floats in the bottom right corner of the widget it is made on
// (the picture's viewport), stays there as that widget is resized, and lets the pointer through
// to what lies under it. Hidden until shown.
class ComparisonLegend : public QFrame {
    Q_OBJECT
public:
    explicit ComparisonLegend(QWidget *over);

    // How far it keeps from the corner, in pixels.
    static constexpr int Margin = 6;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void place();
};

} // namespace spotra
