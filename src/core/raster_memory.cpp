#include "core/raster_memory.h"

#include "core/parallel_for.h"
#include "core/platform.h"

#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <sys/mman.h>

namespace spotra {

namespace {

// Below this the page faults of a raster cost too little to hand to another thread.
constexpr std::size_t OwnMappingThreshold = std::size_t(16) << 20;
// The faulting task asks for this much at a time, and looks between steps whether the raster
// is still wanted.
constexpr std::size_t FaultStep = std::size_t(8) << 20;

// Rasters lie in huge pages where the kernel has them: a first touch of 4 KiB pages costs far more
// than the writing itself (on a virtual machine, a trap to the host for every page), and 2 MiB
// pages take that cost 512 times less often.
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::atomic<std::size_t> mappedBytes{0};

// The task of the worker pool that takes a raster's first-touch page faults. It may start late
// or, in a forked child (whose pool threads are gone), never: a raster given up before its task
// started does not wait for it, and the task then leaves the memory alone.
struct Faulting {
    enum Stage { Waiting, Running, Ended, CalledOff };
    uchar *start = nullptr;
    std::size_t length = 0;
    std::atomic<bool> unwanted{false};
    std::atomic<int> stage{Waiting};
    QSemaphore ended;
};

// A raster's own memory.
struct Mapping {
    void *mapped = nullptr; // what mmap gave, a huge page more than the raster for its alignment
    std::size_t mappedLength = 0;
    uchar *start = nullptr;
    std::size_t length = 0;
    std::shared_ptr<Faulting> faulting; // null when no task was started
};

void unmapRaster(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    if (const std::shared_ptr<Faulting> &faulting = mapping->faulting) {
        faulting->unwanted = true;
        int stage = Faulting::Waiting;
        if (!faulting->stage.compare_exchange_strong(stage, Faulting::CalledOff))
            faulting->ended.acquire(); // running or done: it ends soon, having seen unwanted
    }
    ::munmap(mapping->mapped, mapping->mappedLength);
    mappedBytes -= mapping->mappedLength;
    delete mapping;
}

void faultIn(Faulting &faulting)
{
    int stage = Faulting::Waiting;
    if (!faulting.stage.compare_exchange_strong(stage, Faulting::Running))
        return; // the raster is gone
    for (std::size_t at = 0; at < faulting.length && !faulting.unwanted; at += FaultStep)
        if (!platform::populateForWriting(faulting.start + at, std::min(FaultStep, faulting.length - at)))
            break; // the system cannot: the writer takes the faults itself
    faulting.stage = Faulting::Ended;
    faulting.ended.release();
}

} // namespace

std::size_t rasterMemoryInUse()
{
    return mappedBytes;
}

QImage allocateRaster(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t bytesPerLine = (std::int64_t(width) * depth + 31) / 32 * 4;
    const std::int64_t bytes = bytesPerLine * height;
    if (std::uint64_t(bytes) < OwnMappingThreshold || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);

    const std::size_t length = std::size_t(bytes);
    const std::size_t mappedLength = length + HugePage;
    void *mapped = ::mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage(width, height, format);
    mappedBytes += mappedLength;
    Mapping *mapping = nullptr;
    try {
        mapping = new Mapping;
    } catch (const std::bad_alloc &) {
        ::munmap(mapped, mappedLength);
        mappedBytes -= mappedLength;
        return QImage();
    }
    mapping->mapped = mapped;
    mapping->mappedLength = mappedLength;
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    mapping->start = reinterpret_cast<uchar *>((address + HugePage - 1) / HugePage * HugePage);
    mapping->length = length;
    platform::adviseHugePages(mapping->start, length);
    // With no worker free at once, the writer takes the faults itself.
    try {
        auto faulting = std::make_shared<Faulting>();
        faulting->start = mapping->start;
        faulting->length = length;
        if (workerPool().tryStart([faulting] { faultIn(*faulting); }))
            mapping->faulting = std::move(faulting);
    } catch (const std::bad_alloc &) {
    }
    QImage image(mapping->start, width, height, qsizetype(bytesPerLine), format, unmapRaster, mapping);
    if (image.isNull())
        unmapRaster(mapping);
    return image;
}

} // namespace spotra
