#pragma once

#include "analysis/count_comparison.h"

#include <QDockWidget>
#include <QRect>
#include <QTimer>

#include <memory>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace spotra {

class Workspace;

// The dock "Comparison": how the markers in the window agree with a reference count, class by
// class and in total, with the radius within which markers are paired. The comparison follows
// every change of the markers, and a new radius matches again. What can be matched at once is
// (a few thousand links between markers); more, as a first comparison of crowded counts or an edit
// in a crowd where every marker reaches hundreds of others, is matched on a worker thread, with a
// progress bar and Cancel in the panel, while the window goes on answering and shows the
// comparison as it stood (the markers edited meanwhile unpaired). Cancel ends the comparison.
// Closing the panel ends the comparison; hiding it (its toggleViewAction(), View > Comparison
// panel) does not. Opening another
// picture ends it and hides the panel: a comparison belongs to the picture it was made on.
class ComparisonPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ComparisonPanel(Workspace &ws, QWidget *parent = nullptr);
    ~ComparisonPanel() override;

    // Starts comparing the markers with this reference, read from the file of this name.
    void compareWith(std::vector<MarkerCentre> reference, const QString &name, double radius);
    void endComparison();
    // The comparison shown, or null.
    const CountComparison *comparison() const { return m_comparison.get(); }
    // Whether a comparison is being worked out on a worker thread.
    bool isComparing() const { return m_job != nullptr; }
    // The links between markers matched on the window's thread before the work moves to a worker.
    static constexpr std::int64_t LinksMatchedAtOnce = 200000;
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
    struct Job;
    std::vector<MarkerCentre> windowCentres() const;
    void followMarkers();
    void setRadius(double radius);
    void compareAt(double radius);
    void startJob(double radius);
    void jobEnded(const std::shared_ptr<Job> &job);
    void cancelJob();
    void showProgress();
    void showCounts();

    Workspace &m_ws;
    std::shared_ptr<const std::vector<MarkerCentre>> m_referenceMarkers;
    std::unique_ptr<CountComparison> m_comparison;
    std::shared_ptr<Job> m_job;
    // The markers changed while the job ran: its answer is brought up to date when it comes.
    bool m_markersChangedDuringJob = false;
    QTimer m_progressTimer;
    QLabel *m_reference = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTableWidget *m_table = nullptr;
    QDoubleSpinBox *m_radiusBox = nullptr;
    QPushButton *m_exportButton = nullptr;
};

} // namespace spotra
