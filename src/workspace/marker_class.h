#pragma once

#include "workspace/tcolor.h"

#include <array>
#include <cstdint>
#include <optional>

// The four marker classes, in counter order.
enum class MarkerClass : std::uint8_t { R = 0, G = 1, B = 2, K = 3 };

inline constexpr int MarkerClassCount = 4;
inline constexpr std::array<MarkerClass, MarkerClassCount> AllMarkerClasses{
    MarkerClass::R, MarkerClass::G, MarkerClass::B, MarkerClass::K};

constexpr int classIndex(MarkerClass c) { return static_cast<int>(c); }

// Letter used in the marker text file.
constexpr char classLetter(MarkerClass c) { return "RGBK"[classIndex(c)]; }

// Fill colour of a marker of this class.
constexpr TColor classColor(MarkerClass c)
{
    constexpr TColor colors[] = {clRed, clGreen, clBlue, clBlack};
    return colors[classIndex(c)];
}

// Name of the tool-strip field that shows this class's count.
constexpr const char *counterFieldName(MarkerClass c)
{
    constexpr const char *names[] = {"CounterR", "CounterG", "CounterB", "CounterK"};
    return names[classIndex(c)];
}

// Class for a marker-file letter, either case; nothing for any other character.
constexpr std::optional<MarkerClass> classFromLetter(char letter)
{
    switch (letter) {
    case 'R': case 'r': return MarkerClass::R;
    case 'G': case 'g': return MarkerClass::G;
    case 'B': case 'b': return MarkerClass::B;
    case 'K': case 'k': return MarkerClass::K;
    default: return std::nullopt;
    }
}
