#include "core/pixel_rows.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace spotra {

#define SPOTRA_HAVE_SHUFFLES 1
#endif

namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the word shuffles take the lowest byte first");

std::uint32_t load32(const uchar *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void store32(uchar *p, std::uint32_t v) { std::memcpy(p, &v, 4); }

void swapRedBlueWords(const uchar *s, uchar *out, int pixels)
{
    int x = 0;
    for (; x + 4 <= pixels; x += 4, s += 12, out += 12) {
        // In: R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3 (lowest byte first).
        const std::uint32_t a = load32(s), b = load32(s + 4), c = load32(s + 8);
        store32(out, (__builtin_bswap32(a) >> 8) | ((b & 0xFF00u) << 16));                               // B0 G0 R0 B1
        store32(out + 4, (b & 0xFFu) | ((a >> 16) & 0xFF00u) | ((c & 0xFFu) << 16) | (b & 0xFF000000u)); // G1 R1 B2 G2
        store32(out + 8, (__builtin_bswap32(c) << 8) | ((b >> 16) & 0xFFu));                              // R2 B3 G3 R3
    }
    for (; x < pixels; ++x, s += 3, out += 3) {
        const uchar r = s[0];
        out[1] = s[1];
        out[0] = s[2];
        out[2] = r;
    }
}

void xrgbToBgrWords(const uchar *s, uchar *out, int pixels)
{
    int x = 0;
    for (; x + 4 <= pixels; x += 4, s += 16, out += 12) {
        const std::uint32_t p0 = load32(s), p1 = load32(s + 4), p2 = load32(s + 8), p3 = load32(s + 12);
        store32(out, (p0 & 0xFFFFFFu) | (p1 << 24));
        store32(out + 4, ((p1 >> 8) & 0xFFFFu) | (p2 << 16));
        store32(out + 8, ((p2 >> 16) & 0xFFu) | (p3 << 8));
    }
    for (; x < pixels; ++x, s += 4, out += 3) {
        out[0] = s[0];
        out[1] = s[1];
        out[2] = s[2];
    }
}

#ifdef SPOTRA_HAVE_SHUFFLES
// Each step shuffles four pixels with one 16-byte load and store. The store writes 16 bytes for
// 12 bytes of pixels; the next step, 12 bytes on, writes over the 4 it has to spare, and the
// last steps are left to the word loop so that nothing past the row is written. A swap passes
// those spare bytes through from the source, which also keeps a swap in place right.
__attribute__((target("ssse3"))) inline void shuffle16(const uchar *s, uchar *out, __m128i order)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(v, order));
}

// Sixteen pixels of sourceStep bytes a step, while the step's 16-byte loads and stores stay
// inside the row (3x + 52 <= 3 * pixels covers both); returns how many pixels were done.
template <int SourceStep>
__attribute__((target("ssse3"))) int shuffleSixteens(const uchar *s, uchar *out, int pixels, __m128i order)
{
    int x = 0;
    for (; x + 18 <= pixels; x += 16, s += 16 * SourceStep, out += 48)
        for (int i = 0; i < 4; ++i)
            shuffle16(s + 4 * SourceStep * i, out + 12 * i, order);
    return x;
}

__attribute__((target("ssse3"))) void swapRedBlueShuffled(const uchar *s, uchar *out, int pixels)
{
    const int done = shuffleSixteens<3>(s, out, pixels, _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15));
    swapRedBlueWords(s + 3 * done, out + 3 * done, pixels - done);
}

__attribute__((target("ssse3"))) void xrgbToBgrShuffled(const uchar *s, uchar *out, int pixels)
{
    const int done = shuffleSixteens<4>(s, out, pixels, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    xrgbToBgrWords(s + 4 * done, out + 3 * done, pixels - done);
}

bool haveShuffles()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
#endif

} // namespace

namespace pixel_rows_detail {

void wordSwap(const uchar *s, uchar *out, int pixels) { swapRedBlueWords(s, out, pixels); }
void wordXrgbToBgr(const uchar *s, uchar *out, int pixels) { xrgbToBgrWords(s, out, pixels); }

RowFunction shuffledSwap()
{
#ifdef SPOTRA_HAVE_SHUFFLES
    if (haveShuffles())
        return swapRedBlueShuffled;
#endif
    return nullptr;
}

RowFunction shuffledXrgbToBgr()
{
#ifdef SPOTRA_HAVE_SHUFFLES
    if (haveShuffles())
        return xrgbToBgrShuffled;
#endif
    return nullptr;
}

} // namespace pixel_rows_detail

void swapRedBlue(const uchar *s, uchar *out, int pixels)
{
    using namespace pixel_rows_detail;
    static const RowFunction convert = shuffledSwap() ? shuffledSwap() : wordSwap;
    convert(s, out, pixels);
}

void xrgbToBgr(const uchar *s, uchar *out, int pixels)
{
    using namespace pixel_rows_detail;
    static const RowFunction convert = shuffledXrgbToBgr() ? shuffledXrgbToBgr() : wordXrgbToBgr;
    convert(s, out, pixels);
}

} // namespace spotra
