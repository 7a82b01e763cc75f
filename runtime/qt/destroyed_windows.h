#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <set>

namespace viewer {

// Another client may destroy one of the program's top-level windows on X11
// (xdotool windowclose does).  The toolkit keeps the widget then, so a modal
// window would hold the start window for ever and a start window would keep
// the program alive.  This filter closes such a window as the user closing
// it would, and silences the errors that the toolkit's later requests about
// the vanished native window bring.  Install it on X11 only.
class DestroyedWindowWatch final : public QAbstractNativeEventFilter {
public:
    // find: the open window whose native window has this id, or nullptr.
    explicit DestroyedWindowWatch(std::function<QWidget*(WId)> find);

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<QWidget*(WId)> find_;
    std::set<std::uint32_t> destroyed_;
};

}  // namespace viewer
