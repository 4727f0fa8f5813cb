#pragma once

#include "codecs/reading_control.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QEventLoop;
class QProgressDialog;
class QWidget;

namespace spotra {

// Reads a file on a worker thread while the window goes on answering, and hands the result back
// on the window's thread as if the call had run there: run() returns what the reading gave, or
// throws what it threw. Past half a second (or sooner when the reading's progress foretells more)
// a window-modal progress dialog shows how far the reading got, with Cancel. Cancel, or cancel()
// from a new command, makes run() throw ReadingCancelled at once; the reading stops on its thread
// soon after and frees what it made there.
class BackgroundReading : public QObject {
    Q_OBJECT
public:
    // The wait before the progress dialog shows, in milliseconds.
    static constexpr int ShowAfterMs = 500;

    // window: the window the dialog stands over; dress: done to every dialog as it is made (what
    // else it takes while it shows: keys, drops).
    BackgroundReading(QWidget *window, std::function<void(QProgressDialog &)> dress = {});
    // Cancels a reading under way and waits for its thread.
    ~BackgroundReading() override;

    // Runs work(control) on a worker thread; label says in the dialog what is read. Only one
    // reading runs at a time: a call while one runs is a fault of the caller.
    template <typename Work>
    auto run(const QString &label, Work work) -> decltype(work(std::declval<ReadingControl &>()))
    {
        using Result = decltype(work(std::declval<ReadingControl &>()));
        auto result = std::make_shared<std::optional<Result>>();
        runOnWorker(label, [work = std::move(work), result](ReadingControl &control) mutable {
            result->emplace(work(control));
        });
        return std::move(**result);
    }

    bool isRunning() const { return m_job != nullptr; }
    // Cancels the reading under way (nothing without one); then, once its run() has thrown and
    // the command that called it has ended, runs next on the window's thread, when given. A later
    // cancel's next replaces an earlier one not yet run.
    void cancel(std::function<void()> next = {});
    // Cancels the reading under way, and what was to run after it.
    void stop()
    {
        m_next = {};
        cancel();
    }
    // The progress dialog of the reading under way, shown or not yet; null without one.
    QProgressDialog *progressDialog() const { return m_dialog; }

signals:
    // A reading started (its dialog is made, not yet shown).
    void started();
    // A reading ended, done, failed or cancelled; its dialog is gone.
    void finished();

private:
    struct Job;
    void runOnWorker(const QString &label, std::function<void(ReadingControl &)> work);

    QWidget *m_window;
    std::function<void(QProgressDialog &)> m_dress;
    std::shared_ptr<Job> m_job;
    QEventLoop *m_loop = nullptr;
    QProgressDialog *m_dialog = nullptr;
    std::function<void()> m_next;
    // The readings' own threads (one reading, and a cancelled one still stopping), apart from the
    // worker pool: a reading never waits behind a detection or a comparison; the end waits for them.
    QThreadPool m_pool;
};

} // namespace spotra
