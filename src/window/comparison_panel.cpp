/*
 * Compares the window's markers with a reference set and shows the counts and ratios per class and
 * in total. compareWith and setRadius lead to compareAt, which matches small sets at once and
 * hands larger ones to a worker thread through startJob; jobEnded takes the answer over on the
 * panel's own thread. Marker edits reach followMarkers, which updates the comparison held. m_job
 * is the one job whose answer is still wanted, and cancelJob drops it without waiting for the
 * worker. comparisonChanged tells listeners what to draw again, with an empty rectangle when the
 * comparison is replaced or ended.
 */
#include "window/comparison_panel.h"

#include "core/app_error.h"
#include "model/workspace.h"

#include <QAction>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <iterator>

namespace spotra {

namespace {

// The columns' headers, translated where the table is made.
const char *const Columns[] = {
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Window"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Reference"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Matched"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Missed"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Extra"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Precision"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "Recall"),
    QT_TRANSLATE_NOOP("spotra::ComparisonPanel", "F1")};
constexpr int ColumnCount = int(std::size(Columns));
// Rows 0 to MarkerClassCount - 1 are the classes, and the totals come right after them.
constexpr int TotalRow = MarkerClassCount;

// A ratio without a value gives an empty cell rather than a number; two thirds shows as 0.667.
QString ratioText(std::optional<double> value)
{
    return value ? QString::number(*value, 'f', 3) : QString();
}

} // namespace

// One comparison worked out on a worker thread: what it starts from, its cancel flag and progress,
// and its answer, held by the worker too, so that a job cancelled or outdated ends on its thread
// without touching what the panel shows.
struct ComparisonPanel::Job {
    // Shared, so that a new reference given to the panel does not free the markers a cancelled
    // worker is still reading.
    std::shared_ptr<const std::vector<MarkerCentre>> reference;
    std::vector<MarkerCentre> window;
    double radius = 0;
    // The panel sets the flag and reads the two numbers below while the worker runs, hence the
    // atomics.
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    // This and the failure are plain members: the worker writes them, and the panel reads them
    // only after the watcher has reported the end.
    std::unique_ptr<CountComparison> comparison;
    QString failure;
};

ComparisonPanel::ComparisonPanel(Workspace &ws, QWidget *parent)
    : QDockWidget(tr("Comparison"), parent), m_ws(ws)
{
    setObjectName(QStringLiteral("comparisonPanel"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    // The show/hide item (toggleViewAction) shows and hides the panel and keeps the comparison.
    // QDockWidget would hide the panel through close(), which ends the comparison here (the title
    // bar's button, a floating panel's window closed): the item is given its own way instead.
    QAction *showHide = toggleViewAction();
    disconnect(showHide, &QAction::triggered, this, nullptr);
    connect(showHide, &QAction::triggered, this, &QWidget::setVisible);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);

    m_reference = new QLabel(content);
    m_reference->setObjectName(QStringLiteral("comparisonReference"));
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_reference);

    m_table = new QTableWidget(TotalRow + 1, ColumnCount, content);
    m_table->setObjectName(QStringLiteral("comparisonTable"));
    QStringList columns;
    for (const char *column : Columns)
        columns << tr(column);
    m_table->setHorizontalHeaderLabels(columns);
    QStringList rows;
    // showCounts takes the counts of row r from class index r, so these letters have to come in
    // the order of classIndex.
    for (MarkerClass c : AllMarkerClasses)
        rows << QString(QLatin1Char(classLetter(c)));
    rows << tr("All");
    m_table->setVerticalHeaderLabels(rows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The panel asks for the width of every column, so that it opens showing them all.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every cell gets its item here, once; showCounts sets texts through item(r, col) without
    // testing for null.
    for (int r = 0; r <= TotalRow; ++r)
        for (int col = 0; col < ColumnCount; ++col) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, col, item);
        }
    layout->addWidget(m_table, 1);

    auto *progressRow = new QHBoxLayout;
    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("comparisonStatus"));
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("comparisonProgress"));
    m_progress->setVisible(false);
    m_cancelButton = new QPushButton(tr("Cancel"), content);
    m_cancelButton->setObjectName(QStringLiteral("cancelComparisonButton"));
    m_cancelButton->setToolTip(tr("Stop comparing and end the comparison"));
    m_cancelButton->setVisible(false);
    progressRow->addWidget(m_status);
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelButton);
    layout->addLayout(progressRow);

    auto *controls = new QHBoxLayout;
    auto *radiusLabel = new QLabel(tr("&Radius (pixels):"), content);
    m_radiusBox = new QDoubleSpinBox(content);
    m_radiusBox->setObjectName(QStringLiteral("comparisonRadiusBox"));
    m_radiusBox->setRange(0, MaxComparisonRadius);
    m_radiusBox->setDecimals(1);
    m_radiusBox->setSingleStep(0.5);
    m_radiusBox->setToolTip(tr("Markers of one class are paired when their centres lie at most this far apart"));
    radiusLabel->setBuddy(m_radiusBox);
    controls->addWidget(radiusLabel);
    controls->addWidget(m_radiusBox);
    controls->addStretch(1);
    m_exportButton = new QPushButton(tr("Export comparison..."), content);
    m_exportButton->setObjectName(QStringLiteral("exportComparisonButton"));
    m_exportButton->setToolTip(tr("Write the table to a CSV file"));
    controls->addWidget(m_exportButton);
    layout->addLayout(controls);
    setWidget(content);

    connect(m_radiusBox, &QDoubleSpinBox::valueChanged, this, &ComparisonPanel::setRadius);
    connect(m_exportButton, &QPushButton::clicked, this, &ComparisonPanel::exportRequested);
    connect(&m_ws, &Workspace::markersChanged, this, &ComparisonPanel::followMarkers);
    connect(&m_ws, &Workspace::allMarkersChanged, this, &ComparisonPanel::followMarkers);
    // A comparison belongs to the picture it was made on.
    connect(&m_ws, &Workspace::pictureChanged, this, [this] {
        endComparison();
        hide();
    });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        endComparison();
        m_status->setText(tr("Comparison cancelled."));
    });
    m_progressTimer.setInterval(100);
    connect(&m_progressTimer, &QTimer::timeout, this, &ComparisonPanel::showProgress);
    // Needs all the widgets above. With no reference yet, it leaves the cells blank and the radius
    // box and export button disabled.
    showCounts();
}

// The worker is told to stop but not waited for: it holds its own share of the job and does not
// use the panel. The child widgets cancelJob touches still exist at this point.
ComparisonPanel::~ComparisonPanel()
{
    cancelJob();
}

void ComparisonPanel::compareWith(std::vector<MarkerCentre> reference, const QString &name, double radius)
{
    cancelJob();
    m_referenceMarkers = std::make_shared<const std::vector<MarkerCentre>>(std::move(reference));
    m_reference->setText(tr("Reference: %1").arg(name));
    // The old pairs belong to the old reference and must not stay on show under the new name while
    // a job runs.
    m_comparison.reset();
    m_status->clear();
    {
        // Blocked, or valueChanged would call setRadius and the comparison would be made twice.
        const QSignalBlocker quiet(m_radiusBox);
        m_radiusBox->setValue(radius);
    }
    // Read back from the box, which limits the value to its range and rounds it to one decimal: a
    // radius of 2.34 is compared as 2.3, just as the user sees it.
    compareAt(m_radiusBox->value());
}

// Drops job, comparison and reference together, and does nothing when none is held, so a repeated
// call emits no second signal. It clears the status text, so a caller with something to say sets
// the text afterwards.
void ComparisonPanel::endComparison()
{
    if (!m_comparison && !m_job && !m_referenceMarkers)
        return;
    cancelJob();
    m_comparison.reset();
    m_referenceMarkers.reset();
    m_reference->clear();
    m_status->clear();
    showCounts();
    emit comparisonChanged(QRect());
}

std::vector<MarkerCentre> ComparisonPanel::windowCentres() const
{
    const MarkerStore &store = m_ws.store();
    std::vector<MarkerCentre> centres;
    centres.reserve(store.markers().size());
    for (const Marker &m : store.markers())
        centres.push_back(store.centreOf(m));
    return centres;
}

// A fresh comparison with the reference at this radius: made at once where it is small enough,
// else on a worker thread while the comparison shown (if any) stays.
void ComparisonPanel::compareAt(double radius)
{
    cancelJob();
    // Needs a reference: compareWith has just set one, and setRadius returns early without one.
    auto fresh = std::make_unique<CountComparison>(*m_referenceMarkers, radius);
    ComparisonControl control;
    control.linkLimit = LinksMatchedAtOnce;
    fresh->setWindowMarkers(windowCentres(), &control);
    // Stopped at the link limit: this partial result is thrown away, and the worker starts again
    // without a limit.
    if (!fresh->isComplete()) {
        startJob(radius);
        // The view is told again: a new reference left nothing to show until the job ends.
        emit comparisonChanged(QRect());
        return;
    }
    m_comparison = std::move(fresh);
    showCounts();
    emit comparisonChanged(QRect());
}

// Expects no job to be running: compareAt cancels first, and followMarkers checks. The marker
// centres are copied here, so the worker never reads the workspace; edits made from now on are
// only noted in m_markersChangedDuringJob.
void ComparisonPanel::startJob(double radius)
{
    auto job = std::make_shared<Job>();
    job->reference = m_referenceMarkers;
    job->window = windowCentres();
    job->radius = radius;
    m_job = job;
    m_markersChangedDuringJob = false;
    m_status->setText(tr("Comparing..."));
    // An empty range shows a busy bar until the worker has reported a total.
    m_progress->setRange(0, 0);
    m_progress->setVisible(true);
    m_cancelButton->setVisible(true);
    m_progressTimer.start();
    // Called after m_job is set, so that the export button is disabled while the job runs.
    showCounts();
    auto *watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture, so that even a job that ends at once is reported. The lambda's
    // share of the job keeps the answer alive after m_job lets go of it.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        jobEnded(job);
    });
    watcher->setFuture(QtConcurrent::run([job] {
        ComparisonControl control;
        control.cancel = &job->cancel;
        // A plain pointer is enough: the control lives only inside this run, whose lambda holds
        // the job.
        control.progress = [raw = job.get()](std::int64_t done, std::int64_t total) {
            raw->done = done;
            raw->total = total;
        };
        try {
            auto comparison = std::make_unique<CountComparison>(*job->reference, job->radius);
            comparison->setWindowMarkers(job->window, &control);
            job->comparison = std::move(comparison);
        } catch (const ComparisonCancelled &) {
        } catch (const std::bad_alloc &) {
            job->failure = AppError::outOfMemory().message();
        }
    }));
}

void ComparisonPanel::cancelJob()
{
    if (!m_job)
        return;
    // The flag goes first, while the job can still be reached; after the reset, jobEnded no longer
    // takes this job for the current one.
    m_job->cancel = true;
    m_job.reset();
    m_progressTimer.stop();
    m_progress->setVisible(false);
    m_cancelButton->setVisible(false);
    m_status->clear();
}

void ComparisonPanel::showProgress()
{
    if (m_job && m_job->total > 0) {
        // Scaled to thousandths because the totals are 64 bit and the bar takes an int:
        // 3,000,000,000 of 6,000,000,000 shows as 500.
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(1000 * m_job->done / m_job->total));
    }
}

void ComparisonPanel::jobEnded(const std::shared_ptr<Job> &job)
{
    if (job != m_job)
        return; // cancelled or outdated
    // The work is over by now; this clears m_job and puts away the progress bar, the Cancel button
    // and the status text.
    cancelJob();
    if (!job->comparison) {
        endComparison();
        // Set after endComparison, which clears the status.
        m_status->setText(job->failure);
        return;
    }
    m_comparison = std::move(job->comparison);
    const bool edited = m_markersChangedDuringJob;
    m_markersChangedDuringJob = false;
    showCounts();
    emit comparisonChanged(QRect());
    // The markers edited while the job ran are matched now, as any edit is.
    if (edited)
        followMarkers();
}

// Without a comparison the counts are all zero; showCounts then leaves the cells blank instead of
// showing zeros.
std::array<AgreementCounts, MarkerClassCount> ComparisonPanel::classCounts() const
{
    std::array<AgreementCounts, MarkerClassCount> classes{};
    if (m_comparison)
        for (MarkerClass c : AllMarkerClasses)
            classes[size_t(classIndex(c))] = m_comparison->counts(c);
    return classes;
}

void ComparisonPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    endComparison();
}

// Runs on each change of the markers. While a job runs the change is noted, so that jobEnded calls
// this again on the new comparison; any older comparison still shown is updated meanwhile.
void ComparisonPanel::followMarkers()
{
    if (m_job)
        m_markersChangedDuringJob = true;
    if (!m_comparison)
        return;
    ComparisonControl control;
    control.linkLimit = LinksMatchedAtOnce;
    const QRect changed = m_comparison->setWindowMarkers(windowCentres(), &control);
    if (!m_comparison->isComplete()) {
        // Too much to match at once: shown as it stands (the pairs of markers gone let go of
        // anywhere in their group), matched again on a worker thread.
        if (!m_job)
            startJob(m_comparison->radius());
        showCounts();
        emit comparisonChanged(QRect());
        return;
    }
    if (changed.isEmpty())
        return;
    showCounts();
    emit comparisonChanged(changed);
}

// Called for each new value of the box, so a quick run of steps cancels each unfinished job in
// favour of the next.
void ComparisonPanel::setRadius(double radius)
{
    if (!m_referenceMarkers)
        return;
    compareAt(radius);
}

void ComparisonPanel::showCounts()
{
    m_radiusBox->setEnabled(m_referenceMarkers != nullptr);
    // No export while a job runs, as its answer is about to replace the table.
    m_exportButton->setEnabled(m_comparison != nullptr && m_job == nullptr);
    const std::array<AgreementCounts, MarkerClassCount> classes = classCounts();
    AgreementCounts total;
    // The ratios of the last row come from summed counts, not from averaged ratios: with 9 of 10
    // and 0 of 2 window markers matched, precision is that of 9 of 12.
    for (const AgreementCounts &c : classes)
        total += c;
    for (int r = 0; r <= TotalRow; ++r) {
        const AgreementCounts &counts = r == TotalRow ? total : classes[size_t(r)];
        // In the order of Columns, one cell for each header.
        const QStringList cells = {QString::number(counts.window),         QString::number(counts.reference),
                                   QString::number(counts.matched),        QString::number(counts.missed()),
                                   QString::number(counts.extra()),        ratioText(counts.precision()),
                                   ratioText(counts.recall()),             ratioText(counts.f1())};
        for (int col = 0; col < int(cells.size()); ++col)
            m_table->item(r, col)->setText(m_comparison ? cells[col] : QString());
    }
}

} // namespace spotra
