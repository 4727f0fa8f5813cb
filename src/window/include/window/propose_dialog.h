#pragma once

#include "analysis/object_detector.h"

#include <QDialog>
#include <QTimer>
#include <QPoint>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace spotra {

class Workspace;

// Edit > "Propose markers...": the settings of the object detector, the number of proposals it
// finds and "Add as R" (the current class), which adds them as markers in one step. Every change
// of a setting, of the picture or (with "Only the visible part") of the view starts a new pass on
// a worker thread and cancels the one under way; the window keeps answering meanwhile. The
// proposals are announced by proposalsChanged while the dialog is shown, and cleared when it hides.
class ProposeDialog : public QDialog {
    Q_OBJECT
public:
    // visibleArea gives the part of the picture the window shows, in picture coordinates.
    ProposeDialog(Workspace &ws, std::function<QRect()> visibleArea, QWidget *parent = nullptr);
    ~ProposeDialog() override;

    DetectionSettings settings() const;
    const std::vector<QPoint> &proposals() const { return m_proposals; }
    // Whether a pass is under way.
    bool isSearching() const { return m_running != nullptr; }

public slots:
    // Starts a new pass with the present settings (cancelling the one under way).
    void search();
    // A new pass when only the visible part is searched.
    void viewMoved();
    // Adds the proposals as markers of the current class.
    void addProposals();

signals:
    // The rings to show: these centres, of this diameter; none when the list is empty.
    void proposalsChanged(const std::vector<QPoint> &centres, int diameter);
    // A pass ended with its result shown (not when it was cancelled).
    void searchFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    struct Pass;
    void pictureReplaced();
    void passEnded(const std::shared_ptr<Pass> &pass);
    void cancelRunning();
    void showProgress();
    void showProposals(std::vector<QPoint> centres, const QString &text);
    void showAddText();

    Workspace &m_ws;
    std::function<QRect()> m_visibleArea;
    QSpinBox *m_diameterBox = nullptr;
    QComboBox *m_objectsBox = nullptr;
    QComboBox *m_channelBox = nullptr;
    QSpinBox *m_sensitivityBox = nullptr;
    QCheckBox *m_visibleOnlyBox = nullptr;
    QLabel *m_countLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_addButton = nullptr;

    std::shared_ptr<Pass> m_running;
    // The detector's working memory, kept from pass to pass while the dialog shows.
    std::shared_ptr<DetectionBuffers> m_buffers;
    QTimer m_progressTimer;
    std::vector<QPoint> m_proposals;
    int m_proposalDiameter = 0;
};

} // namespace spotra
