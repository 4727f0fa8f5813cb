#pragma once

#include <QImage>

#include <cstddef>

namespace spotra {

// A new uninitialised raster of the given size and format, laid out as QImage lays out its own
// (rows padded to 4 bytes). The first touch of each page of a fresh raster is a page fault; for a
// 288 MiB raster on a virtual machine those cost as much as decoding the picture into it, or
// more where the host has to back the memory anew. So a large raster is memory of its own whose
// pages a thread of the worker pool (when one is free) faults in from the top, 8 MiB at a time
// (MADV_POPULATE_WRITE), while the decoder writes into it: the faults no longer hold up the
// decoding. Small rasters, and large
// ones where no such memory can be had, use QImage's own allocation.
// Returns a null image when memory runs out.
QImage allocateRaster(int width, int height, QImage::Format format);

// The bytes of the rasters allocateRaster() has mapped and not yet given back (those it left to
// QImage are on the heap like any other allocation).
std::size_t rasterMemoryInUse();

} // namespace spotra
