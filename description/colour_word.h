#pragma once

#include <cstdint>

namespace viewer {

// A colour as the descriptions store it: 0x00BBGGRR, red in the lowest byte.
// kDefaultColour means "no colour of this control's own" and is never painted.
struct ColourWord {
    std::uint32_t value;

    constexpr bool is_default() const { return value == 0xFF000000u; }
    constexpr int red() const { return static_cast<int>(value & 0xFF); }
    constexpr int green() const { return static_cast<int>((value >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>((value >> 16) & 0xFF); }
    friend constexpr bool operator==(ColourWord, ColourWord) = default;
};

inline constexpr ColourWord kDefaultColour{0xFF000000u};

}  // namespace viewer
