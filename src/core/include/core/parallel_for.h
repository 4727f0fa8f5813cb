#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace spotra {

// Runs work(worker, i) for every i in 0..count-1, each once, on up to `workers` threads: the
// calling one (worker 0) and as many more as can be started; each takes the next i when it is free.
template <typename Work>
void parallelFor(int count, int workers, Work &&work)
{
    std::atomic<int> next{0};
    const auto loop = [&](int worker) {
        for (int i = next++; i < count; i = next++)
            work(worker, i);
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers > 1 ? workers - 1 : 0));
    for (int t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(loop, t);
        } catch (const std::system_error &) {
            break; // no thread to spare: those running do the rest
        }
    }
    loop(0);
    for (auto &t : threads)
        t.join();
}

} // namespace spotra
