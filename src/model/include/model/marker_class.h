#pragma once

#include <QtGui/qrgb.h>

#include <array>
#include <cstdint>
#include <optional>

namespace spotra {

// The four marker classes, in counter order.
enum class MarkerClass : std::uint8_t { R = 0, G = 1, B = 2, K = 3 };

inline constexpr int MarkerClassCount = 4;
inline constexpr std::array<MarkerClass, MarkerClassCount> AllMarkerClasses{
    MarkerClass::R, MarkerClass::G, MarkerClass::B, MarkerClass::K};

constexpr int classIndex(MarkerClass c) { return static_cast<int>(c); }

// Letter used in the marker text file.
constexpr char classLetter(MarkerClass c) { return "RGBK"[classIndex(c)]; }

// Fill colour of a marker of this class: pure red, the half-bright green of the classic
// sixteen-colour palette, pure blue, black. The files and the screen carry exactly these values.
constexpr QRgb classColor(MarkerClass c)
{
    constexpr QRgb colors[] = {qRgb(0xFF, 0, 0), qRgb(0, 0x80, 0), qRgb(0, 0, 0xFF), qRgb(0, 0, 0)};
    return colors[classIndex(c)];
}

// Class for a marker-file letter, either case; nothing for any other character.
constexpr std::optional<MarkerClass> classFromLetter(char letter)
{
    const char upper = letter >= 'a' && letter <= 'z' ? char(letter - 'a' + 'A') : letter;
    for (MarkerClass c : AllMarkerClasses)
        if (classLetter(c) == upper)
            return c;
    return std::nullopt;
}

} // namespace spotra
