#pragma once

#include "model/levels.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QSlider;
class QSpinBox;

namespace spotra {

class Workspace;
class HistogramView;

// The non-modal "Levels" dialog: the histogram of the picture's own samples (per channel for
// colour, on the samples' own scale), a black point, a white point and a gamma, each as a slider
// and a number, "Auto" and "Reset". The histogram and the sliders span the values the picture
// takes (a dim 16-bit picture fills them), or the whole scale while "Show the full range" is
// ticked; the numbers take any value of the scale. The picture follows the controls at once as a
// preview (only what is drawn is computed), a number as it is typed; Enter in a number ends the
// typing and leaves the dialog open. "OK" and "Apply" make the values one step of the edit
// history, "Cancel" (or closing) ends the preview and leaves the levels as they were.
class LevelsDialog : public QDialog {
    Q_OBJECT
public:
    explicit LevelsDialog(Workspace &ws, QWidget *parent = nullptr);

    // The levels the controls hold.
    Levels chosenLevels() const;
    // Fills the controls from the workspace: its picture's histogram and levels.
    void reload();

public slots:
    void accept() override;
    void reject() override;
    void apply();
    void chooseAuto();
    void chooseIdentity();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setControls(const Levels &levels);
    // Puts the sliders where the levels are, without moving the numbers.
    void setSliders(const Levels &levels);
    void controlsChanged();
    // A number changed as it is typed: the sliders and the picture follow, the numbers stay as
    // typed until the typing ends.
    void numberTyped();
    // The sliders and the histogram over the picture's values or the whole scale.
    void showRange();

    Workspace &m_ws;
    HistogramView *m_histogram = nullptr;
    QSlider *m_blackSlider = nullptr, *m_whiteSlider = nullptr, *m_gammaSlider = nullptr;
    QSpinBox *m_blackBox = nullptr, *m_whiteBox = nullptr;
    QDoubleSpinBox *m_gammaBox = nullptr;
    QCheckBox *m_fullRangeBox = nullptr;
    QLabel *m_lowLabel = nullptr, *m_highLabel = nullptr;
    Histogram m_counts;
    SampleRange m_occupied;
    bool m_settingControls = false;
};

} // namespace spotra
