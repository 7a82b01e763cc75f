#include "runtime/qt/destroyed_windows.h"

#include <QPointer>
#include <QTimer>

#include <xcb/xcb.h>

#include <utility>

namespace viewer {

DestroyedWindowWatch::DestroyedWindowWatch(std::function<QWidget*(WId)> find) : find_(std::move(find)) {}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind == 0) {
        const auto* error = static_cast<const xcb_generic_error_t*>(message);
        return destroyed_.contains(error->resource_id);
    }
    if (kind != XCB_DESTROY_NOTIFY) return false;
    const auto* notice = static_cast<const xcb_destroy_notify_event_t*>(message);
    // When the program destroys a window itself, the widget is gone before
    // the notice comes, so only a window destroyed by another client is found.
    QWidget* window = find_(notice->window);
    if (window == nullptr) return false;
    destroyed_.insert(notice->window);
    QTimer::singleShot(0, window, [window] { window->close(); });
    return false;
}

}  // namespace viewer
