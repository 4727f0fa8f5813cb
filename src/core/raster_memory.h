#pragma once

#include <QImage>

// A new uninitialised raster of the given size and format, laid out as QImage lays out its own
// (rows padded to 4 bytes). Rasters of a large picture go into memory of their own, aligned so
// that the kernel may back it with 2 MiB pages (madvise(MADV_HUGEPAGE); Debian's default
// transparent-huge-page mode honours it): the first touch of a fresh 288 MiB raster then costs
// 144 page faults instead of 73 728, which on a virtual machine is most of the time of an open.
// Small rasters, and large ones where no such memory can be had, use QImage's own allocation.
// Returns a null image when memory runs out.
QImage allocateRaster(int width, int height, QImage::Format format);
