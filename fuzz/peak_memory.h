#pragma once

// The memory one input takes at its peak, and the rule it must keep: opening a picture takes at
// most its samples (as the file stores them, or as the program keeps them where that is more)
// and the 3-byte picture shown, plus 64 MiB; a refused file at most that for the picture it
// declares. The heap is counted through the sanitizer's allocation hooks, exactly and apart from
// its quarantine, and the rasters mapped for pictures through rasterMemoryInUse().
#include "core/raster_memory.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz_memory {

inline std::atomic<std::int64_t> heapBytes{0};
inline std::atomic<std::int64_t> peakBytes{0};

inline void notePeak()
{
    const std::int64_t now = heapBytes.load(std::memory_order_relaxed) + std::int64_t(spotra::rasterMemoryInUse());
    std::int64_t peak = peakBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

inline void onMalloc(const volatile void *, std::size_t size)
{
    heapBytes.fetch_add(std::int64_t(size), std::memory_order_relaxed);
    notePeak();
}

inline void onFree(const volatile void *pointer)
{
    if (pointer)
        heapBytes.fetch_sub(std::int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(pointer))),
                            std::memory_order_relaxed);
}

// Called once, from LLVMFuzzerInitialize.
inline void install()
{
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

// The bytes a picture of this size may take: bytes a pixel the samples take (the larger of the
// file's and the program's), the picture shown, 64 MiB.
inline std::int64_t allowedBytes(std::uint64_t width, std::uint64_t height, std::uint64_t sampleBytesPerPixel)
{
    // Sizes no picture reaches (more than 2^40 pixels) stand for as many: the product stays in range.
    const unsigned __int128 pixels = std::min<unsigned __int128>((unsigned __int128)width * height, std::uint64_t(1) << 40);
    return std::int64_t(std::uint64_t(pixels) * (sampleBytesPerPixel + 3) + (std::uint64_t(64) << 20));
}

// Measures from its making to check(), which ends the run when the peak went past what is allowed.
class PeakMemory {
public:
    PeakMemory()
    {
        m_start = heapBytes.load() + std::int64_t(spotra::rasterMemoryInUse());
        peakBytes.store(m_start);
    }

    void check(std::int64_t allowed) const
    {
        static std::int64_t largest = 0;
        const std::int64_t peak = peakBytes.load() - m_start;
        if (peak > largest) {
            largest = peak;
            std::fprintf(stderr, "peak memory of an input: %lld MiB (allowed %lld MiB)\n", (long long)(peak >> 20),
                         (long long)(allowed >> 20));
        }
        if (peak > allowed) {
            std::fprintf(stderr, "the input took %lld bytes at its peak, more than the %lld its picture allows\n",
                         (long long)peak, (long long)allowed);
            std::abort();
        }
    }

private:
    std::int64_t m_start = 0;
};

} // namespace fuzz_memory
