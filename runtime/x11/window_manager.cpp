#include "runtime/x11/window_manager.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

namespace viewer {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply) {
    return {reply, &std::free};
}

enum Atom { kSupported, kSupportingWmCheck, kRequestFrameExtents, kFrameExtents, kAtomCount };

std::array<xcb_atom_t, kAtomCount> intern_atoms(xcb_connection_t* connection) {
    constexpr std::array<const char*, kAtomCount> names{"_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK",
                                                        "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, kAtomCount> atoms{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto reply = owned(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}

xcb_get_property_cookie_t ask_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type, std::uint32_t max_values) {
    return xcb_get_property(connection, 0, window, property, type, 0, max_values);
}

std::vector<std::uint32_t> property32(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, xcb_atom_t type) {
    auto reply = owned(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// A window manager that follows the desktop conventions names a window of
// its own on the root, which names itself back, and lists what it supports.
bool window_manager_answers_frame_requests(xcb_connection_t* connection, xcb_window_t root,
                                           const std::array<xcb_atom_t, kAtomCount>& atoms) {
    const auto check_cookie = ask_property(connection, root, atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1);
    const auto supported_cookie = ask_property(connection, root, atoms[kSupported], XCB_ATOM_ATOM, 4096);
    const std::vector<std::uint32_t> check = property32(connection, check_cookie, XCB_ATOM_WINDOW);
    const std::vector<std::uint32_t> supported = property32(connection, supported_cookie, XCB_ATOM_ATOM);
    if (check.size() != 1) return false;
    const std::vector<std::uint32_t> echo = property32(
        connection, ask_property(connection, check[0], atoms[kSupportingWmCheck], XCB_ATOM_WINDOW, 1), XCB_ATOM_WINDOW);
    return echo == check &&
           std::find(supported.begin(), supported.end(), atoms[kRequestFrameExtents]) != supported.end();
}

xcb_atom_t intern_atom(xcb_connection_t* connection, std::string_view name) {
    auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

std::optional<FrameExtents> frame_from_window_manager(xcb_connection_t* connection, xcb_window_t window,
                                                      std::chrono::milliseconds patience) {
    const xcb_get_geometry_cookie_t geometry_cookie = xcb_get_geometry(connection, window);
    const std::array<xcb_atom_t, kAtomCount> atoms = intern_atoms(connection);
    auto geometry = owned(xcb_get_geometry_reply(connection, geometry_cookie, nullptr));
    if (std::find(atoms.begin(), atoms.end(), xcb_atom_t{XCB_ATOM_NONE}) != atoms.end()) return std::nullopt;
    if (!geometry) return std::nullopt;
    const xcb_window_t root = geometry->root;
    if (!window_manager_answers_frame_requests(connection, root, atoms)) return std::nullopt;

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atoms[kRequestFrameExtents];
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(connection);

    // The answer is a property on the window; a local window manager sets it
    // within a millisecond or two, so a short poll costs less than a wait for
    // the toolkit's event reader to hand over the change.
    const Clock::time_point deadline = Clock::now() + patience;
    while (true) {
        const std::vector<std::uint32_t> extents =
            property32(connection, ask_property(connection, window, atoms[kFrameExtents], XCB_ATOM_CARDINAL, 4),
                       XCB_ATOM_CARDINAL);
        if (extents.size() == 4) {
            const auto side = [](std::uint32_t value) {
                return static_cast<int>(std::min<std::uint32_t>(value, 1u << 16));
            };
            return FrameExtents{side(extents[0]), side(extents[1]), side(extents[2]), side(extents[3])};
        }
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void clear_title(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t net_wm_name = intern_atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8_string = intern_atom(connection, "UTF8_STRING");
    if (net_wm_name == XCB_ATOM_NONE || utf8_string == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, net_wm_name, utf8_string, 8, 0, nullptr);
    xcb_flush(connection);
}

}  // namespace viewer
