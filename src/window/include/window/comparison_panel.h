#pragma once

#include "model/count_comparison.h"

#include <QDockWidget>
#include <QRect>

#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace spotra {

class Workspace;

// The dock "Comparison": how the markers in the window agree with a reference count, class by
// class and in total, with the radius within which markers are paired. The comparison follows
// every change of the markers at once, and a new radius matches again at once. Closing the panel
// ends the comparison; hiding it (View > Comparison panel) does not. Opening another picture ends
// it and hides the panel: a comparison belongs to the picture it was made on.
class ComparisonPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ComparisonPanel(Workspace &ws, QWidget *parent = nullptr);
    ~ComparisonPanel() override;

    // Starts comparing the markers with this reference, read from the file of this name.
    void compareWith(std::vector<MarkerCentre> reference, const QString &name, double radius);
    void endComparison();
    // The comparison under way, or null.
    const CountComparison *comparison() const { return m_comparison.get(); }
    // The numbers per class of the comparison under way (all 0 without one).
    std::array<AgreementCounts, MarkerClassCount> classCounts() const;

signals:
    // What the picture shows of the comparison changed around this picture area (null: anywhere,
    // also when a comparison starts or ends).
    void comparisonChanged(const QRect &area);
    // "Export comparison..." was clicked.
    void exportRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void followMarkers();
    void setRadius(double radius);
    void showCounts();

    Workspace &m_ws;
    std::unique_ptr<CountComparison> m_comparison;
    QLabel *m_reference = nullptr;
    QTableWidget *m_table = nullptr;
    QDoubleSpinBox *m_radiusBox = nullptr;
    QPushButton *m_exportButton = nullptr;
};

} // namespace spotra
