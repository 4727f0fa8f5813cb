#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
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
    // What the helpers share with the call. A helper that starts only after the call has done the
    // work (or never, as in a forked child, whose pool threads are gone) finds it closed and
    // leaves: the call waits only for the helpers that took part.
    struct Shared {
        std::mutex lock;
        bool closed = false;
        int taking = 0;
        QSemaphore ended;
        std::atomic<int> next{0};
        std::exception_ptr failure;
    };
    const auto shared = std::make_shared<Shared>();
    const auto loop = [&work, count, s = shared.get()](int worker) {
        try {
            for (int i = s->next++; i < count; i = s->next++)
                work(worker, i);
        } catch (...) {
            s->next = count;
            const std::lock_guard guard(s->lock);
            if (!s->failure)
                s->failure = std::current_exception();
        }
    };
    for (int t = 1; t < workers && t < count; ++t) {
        const bool started = workerPool().tryStart([shared, &loop, t] {
            {
                const std::lock_guard guard(shared->lock);
                if (shared->closed)
                    return;
                ++shared->taking;
            }
            loop(t);
            shared->ended.release();
        });
        if (!started)
            break; // no thread free: those running do the rest
    }
    loop(0);
    int taking = 0;
    {
        const std::lock_guard guard(shared->lock);
        shared->closed = true;
        taking = shared->taking;
    }
    shared->ended.acquire(taking);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace spotra
