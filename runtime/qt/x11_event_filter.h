#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

#include "runtime/qt/built_window.h"
#include "runtime/x11/destroyed_windows.h"
#include "runtime/x11/window_manager.h"

namespace viewer {

// The X11 events that the toolkit does not handle as the program needs:
// a frame that the window manager reports, or changes, after a window is on
// the screen fits the window to its stored outer size again; a window of the
// program that another client destroyed is closed, as the user closing it
// would, and the errors that the toolkit's later requests about the vanished
// native window bring are silenced.  Install it on X11 only.
class X11EventFilter final : public QAbstractNativeEventFilter {
public:
    // find: the open window whose native window has this id, or nullptr.
    X11EventFilter(xcb_connection_t* connection, std::function<BuiltWindow*(WId)> find);

    // The window manager's side of every window of this run.
    WindowManager& window_manager() { return window_manager_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<BuiltWindow*(WId)> find_;
    DestroyedWindows destroyed_;
    WindowManager window_manager_;
};

}  // namespace viewer
