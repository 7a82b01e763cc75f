/*
 * Decides whether an X11 display is needed, then opens a test connection and closes it at once.
 * The result is a message only when that connection fails.
 */
#include "runtime/qt/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace viewer {

std::optional<std::string> display_problem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && !std::string_view(platform).starts_with("xcb")) return std::nullopt;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // No platform asked for, but a Wayland display present: nothing is checked.
    if ((!platform || !*platform) && wayland && *wayland) return std::nullopt;

    // A null display name makes xcb use DISPLAY; on failure xcb still returns a connection object,
    // and that is disconnected too.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed) return std::nullopt;

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display to show windows on (DISPLAY is not set)";
    // With DISPLAY set to ":5" and no server there, this gives: cannot open the display ":5".
    return "cannot open the display \"" + std::string(display) + "\"";
}

}  // namespace viewer
