#pragma once

#include <cstdint>

namespace spotra {

// The largest picture the program takes, in pixels (2^28: 16384 x 16384). Its three rasters
// then need a little over 2 GB; a file claiming more is refused as "Out of memory" before any
// pixel is allocated.
inline constexpr std::int64_t MaxPicturePixels = std::int64_t(1) << 28;

} // namespace spotra
