#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <functional>

#include "runtime/x11/destroyed_windows.h"

namespace viewer {

// Closes a window of the program that another client destroyed, as the
// user closing it would, and silences the errors that the toolkit's later
// requests about the vanished native window bring.  Install it on X11 only.
class DestroyedWindowWatch final : public QAbstractNativeEventFilter {
public:
    // find: the open window whose native window has this id, or nullptr.
    explicit DestroyedWindowWatch(std::function<QWidget*(WId)> find);

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<QWidget*(WId)> find_;
    DestroyedWindows destroyed_;
};

}  // namespace viewer
