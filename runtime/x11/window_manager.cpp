/*
 * Learns which frame the X11 window manager draws around the program's top-level windows. The
 * constructor finds the root of the DISPLAY screen and interns the atoms once. ask_frame registers
 * a window before mapping and may request its extents; frame_at_mapping picks the frame to fit
 * then; frame_change turns later property, reparent and configure events into a new frame only
 * when it differs from the fitted one. Frames learned are kept per style and as the latest, so
 * later windows start from them.
 */
#include "runtime/x11/window_manager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace viewer {
namespace {

// Xcb replies are allocated with malloc and must be released with free; this ties the release to
// scope.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply) {
    return {reply, &std::free};
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type, std::uint32_t max_values) {
    return xcb_get_property(connection, 0, window, property, type, 0, max_values);
}

// Values of a 32-bit property of the expected type, or empty on an error, a missing property, or
// another format or type; the value length is in bytes, hence the division by four.
std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type) {
    auto reply = owned(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The screen that the display name in DISPLAY chooses, as xcb_connect() does.
int display_screen() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    const bool parsed = xcb_parse_display(nullptr, &host, &display, &screen) != 0;
    std::free(host);
    return parsed ? screen : 0;
}

}  // namespace

// The frame's geometry excludes its border, so the border counts twice on the far sides. Example:
// frame at (100,50) 810x630, border 0, client at (105,76) 800x600 gives left 5, right 5, top 26,
// bottom 4.
FrameExtents extents_around(const ScreenBox& frame, int frame_border, const ScreenBox& client) {
    const int right = frame.x + frame.width + 2 * frame_border;
    const int bottom = frame.y + frame.height + 2 * frame_border;
    return {client.x - frame.x, right - (client.x + client.width), client.y - frame.y,
            bottom - (client.y + client.height)};
}

// Prefers the frame reported for this window, then the last one seen for the same style, then the
// latest for any window; with none of these, a managed screen gets the fallback allowance and an
// unmanaged one no frame.
FrameExtents best_frame(const ReportedFrames& reported, bool managed) {
    if (const auto& known = reported.this_window ? reported.this_window
                            : reported.same_style ? reported.same_style
                                                  : reported.any_style)
        return *known;
    return managed ? kFallbackFrame : FrameExtents{};
}

WindowManager::WindowManager(xcb_connection_t* connection) : connection_(connection) {
    const int screen = display_screen();
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Walks the setup's screens to the chosen one; when the number is out of range, root_ is not
    // assigned here.
    for (int i = 0; roots.rem > 0; ++i, xcb_screen_next(&roots))
        if (i == screen) root_ = roots.data->root;
    const std::string screen_owner = "WM_S" + std::to_string(screen);
    const std::array<std::pair<xcb_atom_t*, const char*>, 7> names{{
        {&atoms_.supported, "_NET_SUPPORTED"},
        {&atoms_.supporting_wm_check, "_NET_SUPPORTING_WM_CHECK"},
        {&atoms_.request_frame_extents, "_NET_REQUEST_FRAME_EXTENTS"},
        {&atoms_.frame_extents, "_NET_FRAME_EXTENTS"},
        {&atoms_.net_wm_name, "_NET_WM_NAME"},
        {&atoms_.utf8_string, "UTF8_STRING"},
        {&atoms_.screen_owner, screen_owner.c_str()},
    }};
    // All intern requests go out before any reply is awaited, so the round trips overlap; an atom
    // that fails to intern becomes XCB_ATOM_NONE, which lists() treats as unsupported.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i].second)),
                                     names[i].second);
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto reply = owned(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        *names[i].first = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
}

void WindowManager::ask_frame(xcb_window_t window, FrameStyle style) {
    // A window manager that follows the desktop conventions names a window
    // of its own on the root, which names itself back, and lists what it
    // supports.  What a manager that has gone left behind is not believed.
    const auto check_cookie = ask_property(connection_, root_, atoms_.supporting_wm_check, XCB_ATOM_WINDOW, 1);
    const auto supported_cookie = ask_property(connection_, root_, atoms_.supported, XCB_ATOM_ATOM, 4096);
    const std::vector<std::uint32_t> check = property32(connection_, check_cookie, XCB_ATOM_WINDOW);
    std::vector<std::uint32_t> supported = property32(connection_, supported_cookie, XCB_ATOM_ATOM);
    if (check.size() != 1 ||
        property32(connection_, ask_property(connection_, check[0], atoms_.supporting_wm_check, XCB_ATOM_WINDOW, 1),
                   XCB_ATOM_WINDOW) != check)
        supported.clear();
    const auto lists = [&](xcb_atom_t atom) {
        return atom != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), atom) != supported.end();
    };
    // Registered even without support, so frame_at_mapping still finds the style; reports_frame
    // decides whether later changes come from the _NET_FRAME_EXTENTS property or are measured from
    // geometry.
    windows_[window] = {style, lists(atoms_.frame_extents), std::nullopt};
    if (!lists(atoms_.request_frame_extents)) return;

    // A client message to the root about this window, with the masks that the desktop conventions
    // use for messages to the manager; flushing sends it at once.
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atoms_.request_frame_extents;
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection_);
}

// A window that ask_frame never registered gets the fallback allowance. Both requests go out
// before reported_frame waits on its own reply, so the round trips overlap.
FrameExtents WindowManager::frame_at_mapping(xcb_window_t window) {
    const auto found = windows_.find(window);
    if (found == windows_.end()) return kFallbackFrame;
    Window& known = found->second;
    // Twm owns no selection, but like every window manager it redirects the
    // root's children to itself.
    const auto owner_cookie = xcb_get_selection_owner(connection_, atoms_.screen_owner);
    const auto root_cookie = xcb_get_window_attributes(connection_, root_);
    const std::optional<FrameExtents> reported = known.reports_frame ? reported_frame(window) : std::nullopt;
    auto owner = owned(xcb_get_selection_owner_reply(connection_, owner_cookie, nullptr));
    auto root = owned(xcb_get_window_attributes_reply(connection_, root_cookie, nullptr));
    // Managed when some client owns the screen's WM_S selection or has selected substructure
    // redirect on the root.
    const bool managed = (owner && owner->owner != XCB_WINDOW_NONE) ||
                         (root && (root->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0);
    const auto same_style = by_style_.find(known.style);
    // The choice is stored as fitted, which frame_change compares later frames with.
    known.fitted = best_frame(
        {reported, same_style == by_style_.end() ? std::nullopt : std::optional(same_style->second), latest_},
        managed);
    return *known.fitted;
}

// Only registered windows count: a manager that reports extents is followed through property
// notices, and any other is measured from the window tree after reparent and configure events.
std::optional<FrameChange> WindowManager::frame_change(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notice = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            const auto found = windows_.find(notice.window);
            if (found == windows_.end() || notice.atom != atoms_.frame_extents || !found->second.reports_frame)
                return std::nullopt;
            return changed(notice.window, found->second, reported_frame(notice.window));
        }
        case XCB_REPARENT_NOTIFY:
        case XCB_CONFIGURE_NOTIFY: {
            // Both events start with the window they were selected on and the
            // window they are about; only the program's own window matters.
            const auto& notice = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (notice.event != notice.window) return std::nullopt;
            const auto found = windows_.find(notice.window);
            if (found == windows_.end() || found->second.reports_frame) return std::nullopt;
            return changed(notice.window, found->second, frame_from_geometry(notice.window));
        }
    }
    return std::nullopt;
}

// Once fitted, each frame learned is stored for the style and as the latest even when unchanged,
// so later windows start from it; a change is returned only when it differs from the fitted frame,
// which it then replaces.
std::optional<FrameChange> WindowManager::changed(xcb_window_t window, Window& known,
                                                  const std::optional<FrameExtents>& frame) {
    // Before mapping, the window is fitted to the best frame known then.
    if (!frame || !known.fitted) return std::nullopt;
    by_style_[known.style] = *frame;
    latest_ = frame;
    if (*frame == *known.fitted) return std::nullopt;
    known.fitted = frame;
    return FrameChange{window, *frame};
}

void WindowManager::forget(xcb_window_t window) {
    windows_.erase(window);
}

// Anything but four values means no report; each side is capped at 65536 so a bogus value cannot
// overflow int.
std::optional<FrameExtents> WindowManager::reported_frame(xcb_window_t window) {
    const std::vector<std::uint32_t> extents = property32(
        connection_, ask_property(connection_, window, atoms_.frame_extents, XCB_ATOM_CARDINAL, 4), XCB_ATOM_CARDINAL);
    if (extents.size() != 4) return std::nullopt;
    const auto side = [](std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 1u << 16)); };
    return FrameExtents{side(extents[0]), side(extents[1]), side(extents[2]), side(extents[3])};
}

std::optional<FrameExtents> WindowManager::frame_from_geometry(xcb_window_t window) {
    const auto client_cookie = xcb_get_geometry(connection_, window);
    const auto origin_cookie = xcb_translate_coordinates(connection_, window, root_, 0, 0);
    // The frame is the ancestor that is a child of the root; a window
    // manager may nest several windows of its own between the two.
    xcb_window_t frame = window;
    // The walk stops after 16 levels; if the root was not reached by then, the deepest ancestor
    // found is taken as the frame.
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, frame), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE) return std::nullopt;
        if (tree->parent == tree->root) break;
        frame = tree->parent;
    }
    auto client = owned(xcb_get_geometry_reply(connection_, client_cookie, nullptr));
    auto origin = owned(xcb_translate_coordinates_reply(connection_, origin_cookie, nullptr));
    auto outer = owned(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr));
    if (!client || !origin || !outer) return std::nullopt;
    const FrameExtents extents = extents_around({outer->x, outer->y, outer->width, outer->height},
                                                outer->border_width,
                                                {origin->dst_x, origin->dst_y, client->width, client->height});
    // A frame that does not hold the whole client area is a window
    // manager's moment between two steps, not a frame.
    if (std::min({extents.left, extents.right, extents.top, extents.bottom}) < 0) return std::nullopt;
    return extents;
}

// Replaces the title with an empty UTF-8 string, unless either atom failed to intern.
void WindowManager::clear_title(xcb_window_t window) {
    if (atoms_.net_wm_name == XCB_ATOM_NONE || atoms_.utf8_string == XCB_ATOM_NONE) return;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_.net_wm_name, atoms_.utf8_string, 8, 0,
                        nullptr);
    xcb_flush(connection_);
}

}  // namespace viewer
