#pragma once

// The constant description from which the run time builds a window.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "windows/control_kinds.h"

namespace viewer {

class Runtime;

// Handlers take the run time they may make requests of, and nothing else.
using Handler = void (*)(Runtime&);

struct ControlDescription {
    std::string_view name;  // GBK; unique within its window only
    std::int32_t left;      // relative to the client area
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    bool visible;
    bool disabled;
    bool tab_stop;
    Handler clicked;  // nullptr: none bound
    ControlSettings settings;
};

inline constexpr std::int32_t kFrameStyleMain = 6;
inline constexpr std::int32_t kFrameStyleDialog = 2;
inline constexpr std::int32_t kPictureStretched = 3;

struct WindowDescription {
    std::string_view title;  // GBK
    std::int32_t left;       // outer top-left corner on the screen
    std::int32_t top;
    std::int32_t width;  // outer size, frame and title bar included
    std::int32_t height;
    bool visible;
    bool disabled;
    std::int32_t frame_style;              // window word 1
    std::int32_t background_picture_mode;  // window word 2
    ColourWord background_colour;          // window word 3
    std::array<std::uint32_t, 20> words;   // window words 4 to 23
    std::span<const ControlDescription> controls;
    Handler created;  // nullptr: none bound
};

}  // namespace viewer
