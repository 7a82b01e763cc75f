#pragma once

// The constant description from which the run time builds a window: the
// window's own settings, then its controls in stored order.  Words that
// nothing reads are kept all the same: they are part of what is stored.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "description/colour_word.h"
#include "description/control_kinds.h"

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

// The main frame is the start-up window's, with a minimise button; the dialog
// frame is that of the windows opened from it.
enum class FrameStyle : std::int32_t { dialog = 2, main = 6 };

enum class PictureMode : std::int32_t { stretched = 3 };

struct WindowDescription {
    std::string_view title;  // GBK
    std::int32_t left;       // outer top-left corner on the screen
    std::int32_t top;
    std::int32_t width;  // outer size, frame and title bar included
    std::int32_t height;
    bool visible;
    bool disabled;
    FrameStyle frame_style;                // window word 1
    PictureMode background_picture_mode;   // window word 2
    ColourWord background_colour;          // window word 3
    std::array<std::uint32_t, 20> words;   // window words 4 to 23
    std::span<const ControlDescription> controls;
    Handler created;  // nullptr: none bound
};

}  // namespace viewer
