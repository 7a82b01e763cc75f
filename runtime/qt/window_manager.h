#pragma once

#include <QWidget>

#include <chrono>
#include <optional>

#include "runtime/window_frame.h"

namespace viewer {

// Asks the X11 window manager which frame it will draw around a top-level
// window that is not yet on the screen, and waits at most `patience` for the
// answer.  Nothing when the platform is not X11, when no window manager that
// answers such a request runs, or when it does not answer in time.
std::optional<FrameExtents> frame_from_window_manager(QWidget& window, std::chrono::milliseconds patience);

}  // namespace viewer
