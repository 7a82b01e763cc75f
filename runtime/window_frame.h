#pragma once

// The room that a window's frame and title bar take from its stored outer
// size.  The run time uses one fixed allowance on every desktop, so a window's
// client area is the same wherever it runs.

#include "description/window_description.h"

namespace viewer {

inline constexpr int kFrameWidth = 8;
inline constexpr int kFrameHeight = 30;

struct ClientSize {
    int width;
    int height;
};

constexpr ClientSize client_size(const WindowDescription& window) {
    return {window.width - kFrameWidth, window.height - kFrameHeight};
}

}  // namespace viewer
