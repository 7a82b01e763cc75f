#pragma once

// The room that a window's frame and title bar take from its stored outer
// size.  The run time asks the window manager which frame it will draw, and
// until it says, assumes the frame it drew last, no frame when there is no
// window manager, or else a fixed allowance.

#include <algorithm>

#include "description/window_description.h"

namespace viewer {

// Thickness of each side of the frame, title bar included, in pixels.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

inline constexpr FrameExtents kFallbackFrame{4, 4, 26, 4};

struct ClientSize {
    int width;
    int height;

    friend bool operator==(const ClientSize&, const ClientSize&) = default;
};

// The least client area that holds every control of the window.
constexpr ClientSize minimum_client_size(const WindowDescription& window) {
    ClientSize least{0, 0};
    for (const ControlDescription& control : window.controls) {
        least.width = std::max(least.width, control.left + control.width);
        least.height = std::max(least.height, control.top + control.height);
    }
    return least;
}

// The stored outer size less the frame, but never so small that a control
// would fall outside the client area.
constexpr ClientSize client_size(const WindowDescription& window, const FrameExtents& frame = kFallbackFrame) {
    const ClientSize least = minimum_client_size(window);
    // A bogus thickness from a window manager must not overflow the sums.
    const auto side = [](int thickness) { return std::clamp(thickness, 0, 1 << 16); };
    return {std::max(window.width - side(frame.left) - side(frame.right), least.width),
            std::max(window.height - side(frame.top) - side(frame.bottom), least.height)};
}

}  // namespace viewer
