#pragma once

#include "model/marker_class.h"
#include "workspace_files/class_names.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace spotra {

class SpinEdit;

// The strip above the picture: a counter per marker class with its caption (clicking either
// chooses the class; the current one is bold), the grid check box with the spacing box, the marker
// size box and the Invert button. It shows what it is told and reports what the user does.
class ToolStrip : public QWidget {
    Q_OBJECT
public:
    // The strip's height with a font no taller than the narrow face it was drawn for.
    static constexpr int Height = 41;

    // currentClass: the class shown bold from the start.
    explicit ToolStrip(MarkerClass currentClass, QWidget *parent = nullptr);

    // Puts the strip's boxes into the window's tab order after first: marker size, Invert,
    // grid spacing, grid check box.
    void setTabOrderAfter(QWidget *first);

public slots:
    void setCount(MarkerClass c, int count);
    void setCurrentClass(MarkerClass c);
    // Each counter's tool tip names its class ("R: Ki-67 positive"); an unnamed class has none.
    void setClassNames(const ClassNames &names);

signals:
    // A left click (press and release on it) on the counter of class c or on its caption.
    void classClicked(MarkerClass c);
    void gridShownChanged(bool shown);
    void gridSpacingChanged(int spacing);
    void markerSizeChanged(int size);
    // The user is done with the spacing or the size box (see SpinEdit::editingEnded).
    void boxEditingEnded();
    void invertClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *addLabel(const char *name, const QString &caption);
    // The counters and their letters in their class colours on the strip's background, made
    // lighter where the desktop's palette is too dark for them to be read.
    void applyClassColours();
    // Places every control from the metrics of its font (see the constructor's comment).
    void layOut();

    QLabel *m_countersLabel;
    QLabel *m_markerSizeLabel;

    std::array<QLineEdit *, MarkerClassCount> m_counters;
    std::array<QLabel *, MarkerClassCount> m_captions;
    QCheckBox *m_gridCheckBox;
    QLabel *m_gridSpacingLabel;
    SpinEdit *m_gridSpacingBox;
    SpinEdit *m_markerSizeBox;
    QPushButton *m_invertButton;
};

} // namespace spotra
