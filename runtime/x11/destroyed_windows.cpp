/*
 * Remembers the ids of the program's windows that a destroy notice reported, and recognises later
 * X errors that name one of them.
 */
#include "runtime/x11/destroyed_windows.h"

namespace viewer {

std::optional<std::uint32_t> DestroyedWindows::destroyed_by_another(const xcb_generic_event_t& event,
                                                                   const std::function<bool(std::uint32_t)>& ours) {
    // The top bit marks an event sent by another client; masking it lets such a notice match too.
    if ((event.response_type & 0x7f) != XCB_DESTROY_NOTIFY) return std::nullopt;
    const auto& notice = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
    if (!ours(notice.window)) return std::nullopt;
    destroyed_.insert(notice.window);
    return notice.window;
}

bool DestroyedWindows::is_error_about_destroyed(const xcb_generic_event_t& event) const {
    // A response type of 0 is an X error, whose resource_id names the window it is about.
    if ((event.response_type & 0x7f) != 0) return false;
    return destroyed_.contains(reinterpret_cast<const xcb_generic_error_t&>(event).resource_id);
}

}  // namespace viewer
