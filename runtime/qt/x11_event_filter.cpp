/*
 * Sorts the native X events the toolkit receives. Errors about a window that another client
 * destroyed are swallowed, that window is closed, and a reported frame change refits its window.
 */
#include "runtime/qt/x11_event_filter.h"

#include <QTimer>

#include <utility>

namespace viewer {

X11EventFilter::X11EventFilter(xcb_connection_t* connection, std::function<BuiltWindow*(WId)> find)
    : find_(std::move(find)), window_manager_(connection) {}

bool X11EventFilter::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    // Returning true keeps the toolkit from handling, and so reporting, the error.
    if (destroyed_.is_error_about_destroyed(event)) return true;
    BuiltWindow* window = nullptr;
    const auto ours = [&](std::uint32_t native) { return (window = find_(native)) != nullptr; };
    if (const auto destroyed = destroyed_.destroyed_by_another(event, ours)) {
        window_manager_.forget(*destroyed);
        // The ours lambda has already set window to the destroyed window's widget; the close waits
        // for the event loop.
        QTimer::singleShot(0, window, [window] { window->close(); });
    } else if (const std::optional<FrameChange> change = window_manager_.frame_change(event)) {
        // The toolkit is still handling this event; the window is changed after it.
        if ((window = find_(change->window)))
            QTimer::singleShot(0, window, [window, frame = change->frame] { window->fit_frame(frame); });
    }
    return false;
}

}  // namespace viewer
