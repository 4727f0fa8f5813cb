#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace spotra {

// The program's one pool of worker threads is Qt's global pool, as many threads as the processor
// runs at once: the jobs of the window (a detection, a comparison), the helpers of parallelFor()
// and the small tasks of the lower layers (faulting in a raster's pages, letting go of a replaced
// file) all run there. What must never wait behind such work (a picture's reading, the recovery
// file's writes) has a thread of its own.
inline QThreadPool &workerPool()
{
    return *QThreadPool::globalInstance();
}

// How many threads work may be shared among at most: the pool's cap.
inline int workerLimit()
{
    return std::max(1, workerPool().maxThreadCount());
}

// Runs work(worker, i) for every i in 0..count-1, each once, on up to `workers` threads: the
// calling one (worker 0) and as many threads of the pool as are free at once (never more than
// the pool's cap: a call from a pool thread finds one fewer). Each takes the next i when it is
// free, so the call neither waits for a busy pool nor oversubscribes the cores. Returns once every
// i is done; the first exception thrown by work is passed on after that, the i not yet taken
// being left undone.
template <typename Work>
void parallelFor(int count, int workers, Work &&work)
{
    std::atomic<int> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto loop = [&](int worker) {
        try {
            for (int i = next++; i < count; i = next++)
                work(worker, i);
        } catch (...) {
            next = count;
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
        }
    };
    QSemaphore finished;
    int helpers = 0;
    for (int t = 1; t < workers && t < count; ++t) {
        if (!workerPool().tryStart([&loop, &finished, t] {
                loop(t);
                finished.release();
            }))
            break; // no thread free: those running do the rest
        ++helpers;
    }
    loop(0);
    finished.acquire(helpers);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace spotra
