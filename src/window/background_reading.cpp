#include "window/background_reading.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace spotra {

// One reading: its control, and what it threw, held by the worker too, so that a reading the window
// no longer waits for ends on its thread without touching the window.
struct BackgroundReading::Job {
    ReadingControl control;
    std::function<void(ReadingControl &)> work;
    std::exception_ptr failure;
};

BackgroundReading::BackgroundReading(QWidget *window, std::function<void(QProgressDialog &)> dress)
    : QObject(window), m_window(window), m_dress(std::move(dress))
{
    // A cancelled reading may still be stopping when the next starts.
    m_pool.setMaxThreadCount(2);
}

BackgroundReading::~BackgroundReading()
{
    if (m_job)
        m_job->control.cancel();
    m_pool.waitForDone();
}

void BackgroundReading::cancel(std::function<void()> next)
{
    if (!m_job)
        return;
    if (next)
        m_next = std::move(next);
    m_job->control.cancel();
    if (m_loop)
        m_loop->quit();
}

void BackgroundReading::runOnWorker(const QString &label, std::function<void(ReadingControl &)> work)
{
    Q_ASSERT(!m_job);
    auto job = std::make_shared<Job>();
    job->work = std::move(work);

    QEventLoop loop;
    QProgressDialog dialog(label, tr("Cancel"), 0, 1000, m_window);
    dialog.setObjectName(QStringLiteral("readingProgress"));
    dialog.setWindowTitle(m_window ? m_window->windowTitle() : QString());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(ShowAfterMs);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    if (m_dress)
        m_dress(dialog);
    connect(&dialog, &QProgressDialog::canceled, this, [this] { cancel(); });
    // The progress goes to the dialog once it is due to show, so that a reading that starts slowly
    // does not bring it up early.
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    ticker.setInterval(50);
    connect(&ticker, &QTimer::timeout, &dialog, [&dialog, &clock, job] {
        const int done = job->control.permille();
        if (!job->control.cancelled() && done > 0 && clock.elapsed() >= ShowAfterMs)
            dialog.setValue(done);
    });
    QFutureWatcher<void> watcher;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);

    m_job = job;
    m_loop = &loop;
    m_dialog = &dialog;
    // The window answers while the reading runs: no wait cursor over it (a command's own comes back after).
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    dialog.setValue(0); // the wait before the dialog shows starts now
    watcher.setFuture(QtConcurrent::run(&m_pool, [job] {
        try {
            job->work(job->control);
        } catch (...) {
            job->failure = std::current_exception();
        }
    }));
    ticker.start();
    emit started();
    if (!job->control.cancelled())
        loop.exec();
    ticker.stop();
    m_dialog = nullptr;
    m_loop = nullptr;
    m_job.reset();
    dialog.hide();
    QGuiApplication::restoreOverrideCursor();
    emit finished();
    if (m_next)
        QTimer::singleShot(0, this, [next = std::exchange(m_next, {})] { next(); });
    // A cancelled reading goes on stopping on its thread; the window does not wait for it.
    if (job->control.cancelled())
        throw ReadingCancelled();
    // The watcher ended the loop: the worker is done with the job.
    if (job->failure)
        std::rethrow_exception(job->failure);
}

} // namespace spotra
