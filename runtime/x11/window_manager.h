#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <optional>

#include "runtime/window_frame.h"

namespace viewer {

// Asks the X11 window manager which frame it will draw around a top-level
// window that is not yet on the screen, and waits at most `patience` for the
// answer.  Nothing when no window manager that answers such a request runs,
// or when it does not answer in time.  The request is about the window with
// the type and decoration hints it has now, so those must be set first.
std::optional<FrameExtents> frame_from_window_manager(xcb_connection_t* connection, xcb_window_t window,
                                                      std::chrono::milliseconds patience);

// Sets the window's title to the empty text, which window managers show as
// it is.
void clear_title(xcb_connection_t* connection, xcb_window_t window);

}  // namespace viewer
