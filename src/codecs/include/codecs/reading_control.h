#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace spotra {

// Thrown by a reader whose reading was cancelled through its ReadingControl: no failure of the
// file, and nothing the reader made is left behind.
class ReadingCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "reading cancelled"; }
};

// How a reading on another thread is followed and stopped. The reader tells how far it got (steps
// done of a total: rows, strips, tiles, bands) and looks at the cancel flag at least once a
// band of rows, a strip, a tile or a read from the file, throwing ReadingCancelled once it is set.
// Every member may be used from any thread.
class ReadingControl {
public:
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Throws ReadingCancelled once cancel() was called.
    void throwIfCancelled() const
    {
        if (cancelled())
            throw ReadingCancelled();
    }

    // The reading has done `done` steps of `total`.
    void setProgress(std::int64_t done, std::int64_t total)
    {
        m_total.store(total, std::memory_order_relaxed);
        m_done.store(done, std::memory_order_relaxed);
    }
    // How far the reading got, in thousandths (0 while the total is not known).
    int permille() const
    {
        const std::int64_t total = m_total.load(std::memory_order_relaxed);
        const std::int64_t done = m_done.load(std::memory_order_relaxed);
        if (total <= 0 || done <= 0)
            return 0;
        return done >= total ? 1000 : int(done * 1000 / total);
    }

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
};

// The progress and cancel flag of a reading that may have none: each does nothing without a control.
inline void tellProgress(ReadingControl *control, std::int64_t done, std::int64_t total)
{
    if (control)
        control->setProgress(done, total);
}
inline bool readingCancelled(const ReadingControl *control) { return control && control->cancelled(); }
inline void throwIfCancelled(const ReadingControl *control)
{
    if (control)
        control->throwIfCancelled();
}

} // namespace spotra
