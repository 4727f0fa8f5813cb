#pragma once

#include <QtGlobal>

#include <cstdint>
#include <cstring>

// Copies pixels 3-byte pixels from s to out with the first and third byte of each swapped: RGB
// rows become blue, green, red rows and back. Four pixels (twelve bytes) go at a time as three
// words; a byte loop costs a bitmap save more than the disk does.
inline void swapRedBlue(const uchar *s, uchar *out, int pixels)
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
    for (; x < pixels; ++x, s += 3, out += 3) {
        const uchar r = s[0];
        out[1] = s[1];
        out[0] = s[2];
        out[2] = r;
    }
}
