#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace viewer {

// Another client may destroy one of the program's top-level windows
// (xdotool windowclose does).  The toolkit keeps its widget then, so a modal
// window would hold the start window for ever and a start window would keep
// the program alive.  This tells which of the program's windows went that
// way, so that it can be closed as the user closing it would, and which
// errors the toolkit's later requests about such a window bring.
class DestroyedWindows {
public:
    // The window that a destroy notice is about, when `ours` says it is one
    // of the program's windows still open; it is remembered as destroyed.
    // When the program destroys a window itself, its widget is gone before
    // the notice comes, so only a window destroyed by another client is found.
    std::optional<std::uint32_t> destroyed_by_another(const xcb_generic_event_t& event,
                                                      const std::function<bool(std::uint32_t)>& ours);

    // An error about a window remembered as destroyed: not worth a message.
    bool is_error_about_destroyed(const xcb_generic_event_t& event) const;

private:
    std::set<std::uint32_t> destroyed_;
};

}  // namespace viewer
