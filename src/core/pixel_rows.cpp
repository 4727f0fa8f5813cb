#include "core/pixel_rows.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SPOTRA_HAVE_SHUFFLES 1
#endif

namespace {

void swapRedBlueTail(const uchar *s, uchar *out, int pixels)
{
    for (int x = 0; x < pixels; ++x, s += 3, out += 3) {
        const uchar r = s[0];
        out[1] = s[1];
        out[0] = s[2];
        out[2] = r;
    }
}

void swapRedBlueWords(const uchar *s, uchar *out, int pixels)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the word shuffles take the lowest byte first");
    auto load = [](const uchar *p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    auto store = [](uchar *p, std::uint32_t v) { std::memcpy(p, &v, 4); };
    int x = 0;
    for (; x + 4 <= pixels; x += 4, s += 12, out += 12) {
        // In: R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3 (lowest byte first).
        const std::uint32_t a = load(s), b = load(s + 4), c = load(s + 8);
        store(out, (__builtin_bswap32(a) >> 8) | ((b & 0xFF00u) << 16));                               // B0 G0 R0 B1
        store(out + 4, (b & 0xFFu) | ((a >> 16) & 0xFF00u) | ((c & 0xFFu) << 16) | (b & 0xFF000000u)); // G1 R1 B2 G2
        store(out + 8, (__builtin_bswap32(c) << 8) | ((b >> 16) & 0xFFu));                              // R2 B3 G3 R3
    }
    swapRedBlueTail(s, out, pixels - x);
}

#ifdef SPOTRA_HAVE_SHUFFLES
// Each 16-byte load holds four whole pixels and a third of the next; the shuffle swaps the four
// and passes the rest through, and the next store, 12 bytes on, writes over that rest. So every
// store writes only bytes of its own pixels or bytes the source already holds, which also keeps
// a swap in place right.
__attribute__((target("ssse3"))) inline void swapFour(const uchar *s, uchar *out, __m128i order)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(v, order));
}

__attribute__((target("ssse3"))) void swapRedBlueShuffled(const uchar *s, uchar *out, int pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
    int x = 0;
    // Sixteen pixels touch bytes 0 .. 51 of the step: 3x + 52 <= 3 * pixels.
    for (; x + 18 <= pixels; x += 16, s += 48, out += 48) {
        swapFour(s, out, order);
        swapFour(s + 12, out + 12, order);
        swapFour(s + 24, out + 24, order);
        swapFour(s + 36, out + 36, order);
    }
    // Four pixels touch bytes 0 .. 15: 3x + 16 <= 3 * pixels.
    for (; x + 6 <= pixels; x += 4, s += 12, out += 12)
        swapFour(s, out, order);
    swapRedBlueTail(s, out, pixels - x);
}

#endif

} // namespace

namespace pixel_rows_detail {

void wordSwap(const uchar *s, uchar *out, int pixels) { swapRedBlueWords(s, out, pixels); }

SwapFunction shuffledSwap()
{
#ifdef SPOTRA_HAVE_SHUFFLES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        return swapRedBlueShuffled;
#endif
    return nullptr;
}

} // namespace pixel_rows_detail

void swapRedBlue(const uchar *s, uchar *out, int pixels)
{
    using namespace pixel_rows_detail;
    static const SwapFunction swap = shuffledSwap() ? shuffledSwap() : wordSwap;
    swap(s, out, pixels);
}
