#pragma once

#include <QtGlobal>

namespace spotra {

// Copies pixels 3-byte pixels from s to out with the first and third byte of each swapped: RGB
// rows become blue, green, red rows and back. s and out may be the same row, but must not
// otherwise overlap. This runs over every pixel of a bitmap save or open, so it goes at the
// speed of memory: 16 pixels at a time with byte shuffles where the processor has them (every
// x86-64 since 2006), else four pixels at a time as three words.
void swapRedBlue(const uchar *s, uchar *out, int pixels);

// Copies pixels 32-bit pixels as QImage's RGB32 and ARGB32 formats hold them (the word
// 0xAARRGGBB: blue, green, red, alpha in memory) to out as blue, green, red bytes, alpha left out.
void xrgbToBgr(const uchar *s, uchar *out, int pixels);

namespace pixel_rows_detail {
// The two ways of each conversion above, for testing each on any processor: the shuffled ones
// are null where the processor has no byte shuffles.
using RowFunction = void (*)(const uchar *, uchar *, int);
void wordSwap(const uchar *s, uchar *out, int pixels);
RowFunction shuffledSwap();
void wordXrgbToBgr(const uchar *s, uchar *out, int pixels);
RowFunction shuffledXrgbToBgr();
} // namespace pixel_rows_detail

} // namespace spotra
