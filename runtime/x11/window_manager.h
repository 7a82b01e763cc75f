#pragma once

#include <xcb/xcb.h>

#include <map>
#include <optional>

#include "description/window_description.h"
#include "runtime/window_frame.h"

namespace viewer {

// A window's place and size in screen coordinates, as X11 gives them: the
// corner is outside the window's border, the size is inside it.
struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The frame that a window manager's frame window, border included, leaves
// round the client area inside it.
FrameExtents extents_around(const ScreenBox& frame, int frame_border, const ScreenBox& client);

// What the window manager has reported so far.
struct ReportedFrames {
    std::optional<FrameExtents> this_window;
    std::optional<FrameExtents> same_style;  // for an earlier window of the same frame style
    std::optional<FrameExtents> any_style;   // for the latest earlier window
};

// The best guess at a window's frame before the window manager has said
// anything after mapping: what it reported for this window, else for an
// earlier window of the same frame style, else for any earlier window (a
// manager seldom frames two styles differently), else no frame when no
// window manager runs, else the fixed allowance.
FrameExtents best_frame(const ReportedFrames& reported, bool managed);

// A frame of one of the program's windows that differs from the one its
// client area was last fitted to.
struct FrameChange {
    xcb_window_t window;
    FrameExtents frame;
};

// The program's dealings with the X11 window manager over the frames of its
// top-level windows.  It never waits for the window manager: it asks, and
// hears the answer among the events.  One per run; the atoms it needs are
// interned once, when it is made.
class WindowManager {
public:
    explicit WindowManager(xcb_connection_t* connection);

    // Asks for the frame of a window that is not on the screen yet.  The
    // request is about the window with the type and decoration hints it has
    // now, so those must be set first.
    void ask_frame(xcb_window_t window, FrameStyle style);

    // The frame to fit the client area to when the window goes on the screen.
    FrameExtents frame_at_mapping(xcb_window_t window);

    // After mapping: the new frame that this event tells of, when it is
    // about one of the windows asked about and changes its frame.  The
    // frame is remembered for later windows of the same style.
    std::optional<FrameChange> frame_change(const xcb_generic_event_t& event);

    void forget(xcb_window_t window);

    // Sets the window's title to the empty text, which window managers show
    // as it is.
    void clear_title(xcb_window_t window);

private:
    struct Atoms {
        xcb_atom_t supported;
        xcb_atom_t supporting_wm_check;
        xcb_atom_t request_frame_extents;
        xcb_atom_t frame_extents;
        xcb_atom_t net_wm_name;
        xcb_atom_t utf8_string;
        xcb_atom_t screen_owner;  // WM_S<screen>
    };
    struct Window {
        FrameStyle style;
        // The manager reports the frame as a property; otherwise it is read
        // from the frame window's geometry.
        bool reports_frame;
        std::optional<FrameExtents> fitted;
    };

    std::optional<FrameExtents> reported_frame(xcb_window_t window);
    std::optional<FrameExtents> frame_from_geometry(xcb_window_t window);
    std::optional<FrameChange> changed(xcb_window_t window, Window& known, const std::optional<FrameExtents>& frame);

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    Atoms atoms_{};
    std::map<xcb_window_t, Window> windows_;
    std::map<FrameStyle, FrameExtents> by_style_;
    std::optional<FrameExtents> latest_;
};

}  // namespace viewer
