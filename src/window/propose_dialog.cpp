/*
 * Searches the picture for objects on a worker thread and offers what it finds as markers of the
 * current class. A changed box, a new picture or changed layers lead to search(), which drops the
 * running pass and makes a fresh one m_running. When a worker finishes, passEnded() runs on the
 * dialog's thread and takes the result only if that pass is still m_running; showProposals() then
 * stores and signals it. Proposals last while the dialog is open: showing it starts a search,
 * hiding it clears them. addProposals() hands the stored ones to the workspace.
 */
#include "window/propose_dialog.h"

#include "analysis/proposals.h"
#include "core/app_error.h"
#include "model/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace spotra {

namespace {

// Areas of more pixels than this show the progress bar and the Cancel button while searched.
constexpr qint64 LargeArea = 4'000'000;

} // namespace

// One pass of the detector: its own cancel flag, progress and result, held by the worker too, so
// a pass cancelled by a newer one finishes on its thread without touching what the dialog shows.
struct ProposeDialog::Pass {
    // The atomics are what both threads use during a run. The plain fields rely on order instead:
    // settings is written before the worker starts, centres and failure are read once it has
    // finished.
    std::atomic<bool> cancel{false};
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    DetectionSettings settings;
    std::vector<QPoint> centres;
    QString failure;
};

// visibleArea may be an empty function; search() then covers the whole picture even with the
// visible-part box ticked.
ProposeDialog::ProposeDialog(Workspace &ws, std::function<QRect()> visibleArea, QWidget *parent)
    : QDialog(parent), m_ws(ws), m_visibleArea(std::move(visibleArea))
{
    setObjectName(QStringLiteral("proposeDialog"));
    setWindowTitle(tr("Propose markers"));
    setModal(false);

    m_diameterBox = new QSpinBox(this);
    m_diameterBox->setObjectName(QStringLiteral("objectDiameterBox"));
    // The range comes before the value: a spin box starts out with 0 to 99, so a marker size of
    // 150 set first would be cut to 99.
    m_diameterBox->setRange(DetectionSettings::MinDiameter, 100000);
    m_diameterBox->setSuffix(tr(" px"));
    m_diameterBox->setValue(std::max(DetectionSettings::MinDiameter, int(ws.store().markerSize())));
    m_objectsBox = new QComboBox(this);
    m_objectsBox->setObjectName(QStringLiteral("objectsAreBox"));
    // Each entry carries its enum value as data. settings() and the polarity guess go by that
    // value, not by position or text.
    m_objectsBox->addItem(tr("bright on dark"), int(ObjectPolarity::BrightOnDark));
    m_objectsBox->addItem(tr("dark on bright"), int(ObjectPolarity::DarkOnBright));
    m_channelBox = new QComboBox(this);
    m_channelBox->setObjectName(QStringLiteral("channelBox"));
    m_channelBox->addItem(tr("brightness"), int(PictureChannel::Brightness));
    m_channelBox->addItem(tr("red"), int(PictureChannel::Red));
    m_channelBox->addItem(tr("green"), int(PictureChannel::Green));
    m_channelBox->addItem(tr("blue"), int(PictureChannel::Blue));
    m_sensitivityBox = new QSpinBox(this);
    m_sensitivityBox->setObjectName(QStringLiteral("sensitivityBox"));
    m_sensitivityBox->setRange(DetectionSettings::MinSensitivity, DetectionSettings::MaxSensitivity);
    m_sensitivityBox->setValue(DetectionSettings::DefaultSensitivity);
    m_visibleOnlyBox = new QCheckBox(tr("Only the visible part"), this);
    m_visibleOnlyBox->setObjectName(QStringLiteral("visiblePartBox"));
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("proposalCountLabel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("proposeProgress"));
    m_progress->setVisible(false);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelProposeButton"));
    m_cancelButton->setVisible(false);
    // Enter in a box confirms what was typed there; it presses no button.
    m_cancelButton->setAutoDefault(false);
    m_addButton = new QPushButton(this);
    m_addButton->setObjectName(QStringLiteral("addProposalsButton"));
    m_addButton->setAutoDefault(false);
    auto *closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeProposeButton"));
    closeButton->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(tr("Object &diameter"), m_diameterBox);
    form->addRow(tr("&Objects are"), m_objectsBox);
    form->addRow(tr("C&hannel"), m_channelBox);
    form->addRow(tr("&Sensitivity"), m_sensitivityBox);
    form->addRow(m_visibleOnlyBox);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_addButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_countLabel);
    layout->addLayout(progressRow);
    layout->addLayout(buttons);

    const auto changed = [this] { search(); };
    // Typing a number can start several passes, one for each value the box takes on the way; each
    // newer one cancels the last.
    connect(m_diameterBox, &QSpinBox::valueChanged, this, changed);
    connect(m_objectsBox, &QComboBox::currentIndexChanged, this, changed);
    connect(m_channelBox, &QComboBox::currentIndexChanged, this, changed);
    connect(m_sensitivityBox, &QSpinBox::valueChanged, this, changed);
    connect(m_visibleOnlyBox, &QCheckBox::toggled, this, changed);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        cancelRunning();
        // The empty list also withdraws what an earlier pass had found. searchFinished is not
        // emitted for a cancelled pass.
        showProposals({}, tr("Cancelled"));
    });
    connect(m_addButton, &QPushButton::clicked, this, &ProposeDialog::addProposals);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(&m_ws, &Workspace::pictureChanged, this, &ProposeDialog::pictureReplaced);
    connect(&m_ws, &Workspace::layersChanged, this, [this] {
        if (isVisible())
            search();
    });
    connect(&m_ws, &Workspace::currentClassChanged, this, &ProposeDialog::showAddText);
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &ProposeDialog::showProgress);
    showAddText();
    // Without the blocker the guess would reach search() before the dialog is shown; the first
    // pass belongs to showEvent().
    const QSignalBlocker quiet(m_objectsBox);
    m_objectsBox->setCurrentIndex(m_objectsBox->findData(int(guessObjectPolarity(m_ws.layers().base))));
}

ProposeDialog::~ProposeDialog()
{
    cancelRunning();
}

DetectionSettings ProposeDialog::settings() const
{
    DetectionSettings s;
    s.diameter = m_diameterBox->value();
    s.objects = ObjectPolarity(m_objectsBox->currentData().toInt());
    s.channel = PictureChannel(m_channelBox->currentData().toInt());
    s.sensitivity = m_sensitivityBox->value();
    return s;
}

void ProposeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    search();
}

void ProposeDialog::hideEvent(QHideEvent *event)
{
    cancelRunning();
    m_buffers.reset(); // a pass still ending holds them until it has
    m_proposals.clear();
    // Emitted directly, because showProposals() stays silent once the dialog is no longer visible.
    emit proposalsChanged({}, 0);
    QDialog::hideEvent(event);
}

void ProposeDialog::pictureReplaced()
{
    // A new picture: its objects are guessed anew, which searches when the guess changes.
    const QSignalBlocker quiet(m_objectsBox);
    // With the box's signal blocked, a changed guess leads to the single search below instead of
    // two, and to none while the dialog is hidden.
    m_objectsBox->setCurrentIndex(m_objectsBox->findData(int(guessObjectPolarity(m_ws.layers().base))));
    if (isVisible())
        search();
}

void ProposeDialog::viewMoved()
{
    if (isVisible() && m_visibleOnlyBox->isChecked())
        search();
}

// Letting go of m_running is what makes a pass stale. The worker's own pointer keeps the pass
// alive after its flag is raised, and passEnded() later finds another pass, or none, in m_running
// and returns. Does nothing when no pass runs.
void ProposeDialog::cancelRunning()
{
    if (!m_running)
        return;
    m_running->cancel = true;
    m_running.reset();
    m_progressTimer.stop();
    m_progress->setVisible(false);
    m_cancelButton->setVisible(false);
}

void ProposeDialog::search()
{
    // Cancelled before the diameter is checked, so the early return below leaves no older pass
    // that could still report.
    cancelRunning();
    auto pass = std::make_shared<Pass>();
    pass->settings = settings();
    const QImage picture = m_ws.layers().base; // shared; an edit of the picture copies it
    QRect area = picture.rect();
    if (m_visibleOnlyBox->isChecked() && m_visibleArea)
        area = m_visibleArea().intersected(area);
    try {
        checkObjectDiameter(pass->settings.diameter, picture.size());
    } catch (const AppError &e) {
        m_proposalDiameter = 0;
        showProposals({}, e.message());
        return;
    }
    m_running = pass;
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, more than a 32-bit int holds. An
    // area of 2000 by 2000 equals the limit and shows no bar; 2001 by 2000 does.
    const bool large = qint64(area.width()) * area.height() > LargeArea;
    m_progress->setVisible(large);
    m_cancelButton->setVisible(large);
    // An empty range makes the bar a busy indicator until showProgress() has a total to set.
    m_progress->setRange(0, 0);
    m_progressTimer.start();
    m_countLabel->setText(tr("Searching..."));
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture(), so a pass that ends at once is still noticed. With the dialog
    // as context the slot runs on its thread, where widgets may be touched.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, pass] {
        watcher->deleteLater();
        passEnded(pass);
    });
    if (!m_buffers)
        m_buffers = std::make_shared<DetectionBuffers>();
    // The task captures copies and shared pointers but not the dialog, so it can outlast it. The
    // raw pointer in the progress callback stays valid because the task itself holds the pass.
    watcher->setFuture(QtConcurrent::run([pass, picture, area, buffers = m_buffers] {
        DetectionControl control;
        control.cancel = &pass->cancel;
        control.buffers = buffers.get();
        control.progress = [raw = pass.get()](int done, int total) {
            raw->done = done;
            raw->total = total;
        };
        // Failures become text here, since the worker may not touch widgets; passEnded() shows it.
        try {
            pass->centres = detectObjects(picture, pass->settings, area, control);
        } catch (const AppError &e) {
            pass->failure = e.message();
        } catch (const std::bad_alloc &) {
            pass->failure = AppError::outOfMemory().message();
        }
    }));
}

void ProposeDialog::showProgress()
{
    if (m_running && m_running->total > 0) {
        m_progress->setRange(0, m_running->total);
        m_progress->setValue(m_running->done);
    }
}

void ProposeDialog::passEnded(const std::shared_ptr<Pass> &pass)
{
    if (pass != m_running)
        return;
    m_running.reset();
    m_progressTimer.stop();
    m_progress->setVisible(false);
    m_cancelButton->setVisible(false);
    // Set before showProposals(), which emits it along with the centres.
    m_proposalDiameter = pass->settings.diameter;
    if (!pass->failure.isEmpty())
        showProposals({}, pass->failure);
    else {
        // Counted before the centres are moved out, after which their size can't be relied on.
        const int n = int(pass->centres.size());
        showProposals(std::move(pass->centres), n == 1 ? tr("1 proposal") : tr("%1 proposals").arg(n));
    }
    emit searchFinished();
}

void ProposeDialog::showProposals(std::vector<QPoint> centres, const QString &text)
{
    m_proposals = std::move(centres);
    m_countLabel->setText(text);
    m_addButton->setEnabled(!m_proposals.empty());
    if (isVisible())
        emit proposalsChanged(m_proposals, m_proposalDiameter);
}

void ProposeDialog::showAddText()
{
    m_addButton->setText(tr("&Add as %1").arg(QLatin1Char(classLetter(m_ws.currentClass()))));
}

void ProposeDialog::addProposals()
{
    // The diameter handed over is the one these proposals were found with. While a newer pass
    // runs, search() leaves the old list in place, so the box may already hold another value.
    if (m_proposals.empty())
        return;
    // One step; an object counted already is not counted twice.
    m_ws.addMarkers(proposalsAwayFromMarkers(m_proposals, m_ws.store(), m_ws.currentClass(), m_proposalDiameter),
                    Workspace::AddedMarkers::Proposed);
}

} // namespace spotra
