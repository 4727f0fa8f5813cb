#include "core/raster_memory.h"

#include <cstdint>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Below this a raster gains little from huge pages and would waste most of its last one.
constexpr std::size_t HugePageThreshold = std::size_t(16) << 20;

struct Mapping {
    void *start;
    std::size_t length;
};

void unmapRaster(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

QImage allocateRaster(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage(width, height, format);
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t bytesPerLine = (std::int64_t(width) * depth + 31) / 32 * 4;
    const std::int64_t bytes = bytesPerLine * height;
    if (std::uint64_t(bytes) < HugePageThreshold || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);

    // Map one huge page more than needed and cut the start to a huge-page boundary.
    const std::size_t length = (std::size_t(bytes) + HugePage - 1) / HugePage * HugePage;
    void *mapped = ::mmap(nullptr, length + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return QImage(width, height, format);
    auto *base = static_cast<uchar *>(mapped);
    const std::size_t skip = (HugePage - reinterpret_cast<std::uintptr_t>(base) % HugePage) % HugePage;
    if (skip > 0)
        ::munmap(base, skip);
    ::munmap(base + skip + length, HugePage - skip);
    uchar *start = base + skip;
    ::madvise(start, length, MADV_HUGEPAGE); // a hint: without it the memory is ordinary pages
#ifdef MADV_POPULATE_WRITE
    ::madvise(start, length, MADV_POPULATE_WRITE);
#endif

    Mapping *mapping = nullptr;
    try {
        mapping = new Mapping{start, length};
    } catch (const std::bad_alloc &) {
        ::munmap(start, length);
        return QImage();
    }
    QImage image(start, width, height, qsizetype(bytesPerLine), format, unmapRaster, mapping);
    if (image.isNull())
        unmapRaster(mapping);
    return image;
}
