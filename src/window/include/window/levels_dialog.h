#pragma once

#include "model/levels.h"

#include <QDialog>

class QDoubleSpinBox;
class QSlider;
class QSpinBox;

namespace spotra {

class Workspace;
class HistogramView;

// The non-modal "Levels" dialog: the histogram of the picture's own samples (per channel for
// colour, on the samples' own scale), a black point, a white point and a gamma, each as a slider
// and a number, "Auto" and "Reset". The picture follows the controls at once as a preview (only
// what is drawn is computed); "OK" and "Apply" make the values one step of the edit history,
// "Cancel" (or closing) ends the preview and leaves the levels as they were.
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

private:
    void setControls(const Levels &levels);
    void controlsChanged();

    Workspace &m_ws;
    HistogramView *m_histogram = nullptr;
    QSlider *m_blackSlider = nullptr, *m_whiteSlider = nullptr, *m_gammaSlider = nullptr;
    QSpinBox *m_blackBox = nullptr, *m_whiteBox = nullptr;
    QDoubleSpinBox *m_gammaBox = nullptr;
    Histogram m_counts;
    bool m_settingControls = false;
};

} // namespace spotra
