#pragma once

#include <QtGlobal>

#include <cstdint>

namespace spotra {

// The dotted grid. Its dots are a function of the position and the spacing s: the pixels of rows
// k*s alternate black/white by column, those of columns k*s alternate by row, and where the two
// cross the column's dot wins. Nothing holds the grid as a raster; the composer draws the dots of
// the rows it composes.

// Grid pixel values (8-bit grey): the transparent background of a grid raster and the two dots.
inline constexpr uchar GridBackground = 0x80;
inline constexpr uchar GridBlack = 0x00;
inline constexpr uchar GridWhite = 0xFF;

inline bool onGridLine(std::int64_t v, std::int32_t s)
{
    return v % s == 0;
}

// The dot of a pixel on a line: black where the position along the line is even.
inline uchar gridDot(std::int64_t along)
{
    return along & 1 ? GridWhite : GridBlack;
}

// Calls put(i, grey) for the dots on picture row y (>= 0) among the picture columns of target
// columns begin..end-1: columnAt(i) is the picture column target column i shows (-1: none), and
// forEachLineColumn(fn) calls fn(i) for every target column whose picture column lies on a line.
// The row's own dots come first, so the columns' dots win where they cross. A spacing of 0 or less
// has no dots.
template <typename ColumnAt, typename ForEachLineColumn, typename Put>
void forEachGridDot(std::int64_t y, std::int32_t s, int begin, int end, ColumnAt &&columnAt,
                    ForEachLineColumn &&forEachLineColumn, Put &&put)
{
    if (s <= 0)
        return;
    if (onGridLine(y, s)) {
        for (int i = begin; i < end; ++i)
            if (const int x = columnAt(i); x >= 0)
                put(i, gridDot(x));
    }
    const uchar columnDot = gridDot(y);
    forEachLineColumn([&](int i) { put(i, columnDot); });
}

// The same for the picture columns left (>= 0) to right, inclusive, from left to right: put(x, grey).
template <typename Put>
void forEachGridDot(int y, int left, int right, std::int32_t s, Put &&put)
{
    if (s <= 0)
        return;
    forEachGridDot(
        y, s, left, right + 1, [](int x) { return x; },
        [&](auto &&onLine) {
            for (std::int64_t x = (std::int64_t(left) + s - 1) / s * s; x <= right; x += s)
                onLine(int(x));
        },
        put);
}

} // namespace spotra
