#include "window/main_window.h"

#include "codecs/codec_messages.h"
#include "controllers/recovery_file.h"
#include "controllers/recovery_messages.h"
#include "controllers/study_controller.h"
#include "model/workspace.h"
#include "window/busy_cursor.h"
#include "window/error_box.h"
#include "window/kept_count_chooser.h"
#include "window/status_bar.h"
#include "window/study_panel.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

// The window's study commands (a folder counted picture by picture), Recover last count and the
// recent list: the window asks and shows, the controllers decide.

namespace spotra {

const StudySession *MainWindow::studySession() const
{
    return m_studies->session();
}

void MainWindow::connectStudy()
{
    connect(m_studies, &StudyController::opened, this, [this](const StudySession *session) {
        m_studyPanel->setSession(session);
        m_studyPanel->show();
        enableStudyActions();
    });
    connect(m_studies, &StudyController::closed, this, [this] {
        m_studyPanel->setSession(nullptr);
        m_studyPanel->hide();
        enableStudyActions();
    });
    connect(m_studies, &StudyController::countKeptBeside, this, [this](const QString &message) {
        m_countNotices.append(message);
        QTimer::singleShot(0, this, &MainWindow::showCountNotices);
    });
}

void MainWindow::recoverLastCount()
{
    if (deferWhileReading([this] { recoverLastCount(); }))
        return;
    // The counts no running window keeps: one comes back at once, of several the user chooses.
    const std::vector<KeptCountFile> counts = m_keeper->keptCountsOfGoneWindows();
    if (counts.empty())
        throw RecoveryMessages::noKeptCount();
    std::size_t chosen = 0;
    if (counts.size() > 1) {
        const std::optional<std::size_t> answer = KeptCountChooser::choose(counts, this);
        if (!answer)
            return;
        chosen = *answer;
    }
    BusyCursor busy;
    // The kept count may be of a picture outside the study: the study is closed, as by Open image.
    m_studies->leaveFor([&] {
        restoreKeptCount(m_ws, readRecoveryFile(counts[chosen].path),
                         [this](const QString &path, ReadingNotes *notes) { return readInBackground(path, notes); });
    });
    // The count now lives in this window's own file; once that holds it, the gone window's file
    // would only offer it twice.
    m_keeper->flush();
    if (m_keeper->holdsPresentCount())
        QFile::remove(counts[chosen].path);
}

void MainWindow::openFolder()
{
    const StudySession *study = m_studies->session();
    QString folder = study ? study->study().folder() : m_lastFolder;
    if (folder.isEmpty() && !m_ws.pictureFileName().isEmpty())
        folder = QFileInfo(m_ws.pictureFileName()).absolutePath();
    if (!m_prompts.runFolderDialog(this, tr("Open folder"), folder))
        return;
    openStudyFolder(folder);
}

void MainWindow::openStudyFolder(const QString &folder)
{
    if (deferWhileReading([this, folder] { openStudyFolder(folder); }))
        return;
    m_lastFolder = folder;
    const StudyStep first = m_studies->open(folder);
    const Study &study = m_studies->session()->study();
    m_exportSummaryDialog.fileName = study.proposedSummaryPath();
    addRecent(study.folder());
    showStudyStep(first, 1);
}

void MainWindow::openStudyPicture(int index)
{
    if (deferWhileReading([this, index] { openStudyPicture(index); }))
        return;
    if (!m_studies->isOpen())
        return;
    const StudyStep opened = m_studies->openPicture(index);
    if (opened.opened)
        showStudyStep(opened, 1);
}

void MainWindow::showStudyStep(const StudyStep &step, int direction)
{
    enableStudyActions();
    const Study &study = m_studies->session()->study();
    // That the picture's file ends early matters more here than where the study stands, which
    // its panel shows.
    if (step.opened && step.notes.endsEarly)
        m_statusBar->setText(StatusPanel::Hint, CodecMessages::fileEndsEarlyNotice());
    else if (step.opened)
        m_statusBar->setText(StatusPanel::Hint, tr("Picture %1 of %2 of the study; counts kept in %3")
                                                    .arg(*step.opened + 1)
                                                    .arg(study.size())
                                                    .arg(study.countFolder()));
    else
        m_statusBar->setText(StatusPanel::Hint, direction > 0 ? tr("This is the last picture of the study")
                                                              : tr("This is the first picture of the study"));
    if (const QString messages = step.messages(); !messages.isEmpty())
        showError(messages);
}

void MainWindow::enableStudyActions()
{
    const bool open = m_studies->isOpen();
    m_nextPictureAct->setEnabled(open);
    m_previousPictureAct->setEnabled(open);
    m_exportSummaryAct->setEnabled(open);
    m_studyPanelAct->setEnabled(open);
}

void MainWindow::nextPicture()
{
    stepStudy(1);
}

void MainWindow::previousPicture()
{
    stepStudy(-1);
}

void MainWindow::stepStudy(int direction)
{
    if (deferWhileReading([this, direction] { stepStudy(direction); }))
        return;
    if (!m_studies->isOpen())
        return;
    showStudyStep(m_studies->step(direction), direction);
}

void MainWindow::exportStudySummary()
{
    if (!m_studies->isOpen() || !m_prompts.runFileDialog(this, m_exportSummaryDialog))
        return;
    BusyCursor busy;
    m_studies->exportSummary(m_exportSummaryDialog.fileName);
}

// What keeping a count had to say is said once the command that kept it is done and no picture
// is being read, not in the middle of either.
void MainWindow::showCountNotices()
{
    if (isReading())
        return; // the reading's end asks again
    for (const QString &message : std::exchange(m_countNotices, {}))
        showError(errorBoxText(message));
}

void MainWindow::openRecent(const QString &path)
{
    const std::optional<RecentList::Entry> entry = m_recent.entryAt(path);
    if (!entry) {
        m_recentMenu->menuAction()->setEnabled(!m_recent.entries().isEmpty());
        throw RecentList::entryGone(path);
    }
    if (*entry == RecentList::Entry::Folder)
        openStudyFolder(path);
    else
        openImageFile(path);
}

void MainWindow::addRecent(const QString &path)
{
    m_recent.add(path);
    // The menu is filled as it opens: the entry that runs this may be one of its actions.
    m_recentMenu->menuAction()->setEnabled(!m_recent.entries().isEmpty());
}

QStringList MainWindow::recentEntries() const
{
    return m_recent.entries();
}

} // namespace spotra
