/*
 * Catches X11 events before Qt handles them. Errors about windows already counted as destroyed are
 * swallowed, and a destroy notice for a window that find_ knows queues that window's close.
 */
#include "runtime/qt/destroyed_window_watch.h"

#include <QTimer>

#include <utility>

namespace viewer {

DestroyedWindowWatch::DestroyedWindowWatch(std::function<QWidget*(WId)> find) : find_(std::move(find)) {}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto& event = *static_cast<const xcb_generic_event_t*>(message);
    // Returning true stops Qt from handling the error any further.
    if (destroyed_.is_error_about_destroyed(event)) return true;
    QWidget* window = nullptr;
    // Each widget find_ returns is stored in window, which the close below uses.
    const auto ours = [&](std::uint32_t native) { return (window = find_(native)) != nullptr; };
    // A zero timer runs the close from the event loop, not inside the filter, and it is dropped if
    // the widget is deleted first.
    if (destroyed_.destroyed_by_another(event, ours)) QTimer::singleShot(0, window, [window] { window->close(); });
    return false;
}

}  // namespace viewer
