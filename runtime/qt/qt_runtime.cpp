#include "runtime/qt/qt_runtime.h"

#include <QEventLoop>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>
#include <functional>

#include "description/window_description.h"
#include "runtime/auxiliary_library.h"
#include "runtime/qt/controls.h"
#include "runtime/qt/fonts.h"
#include "runtime/qt/open_qt_runtime.h"
#include "runtime/qt/picture_decoder.h"
#include "runtime/qt/x11_connection.h"
#include "runtime/x11/display_check.h"

namespace viewer {

namespace {

// Calls `then` once the window has been painted for the first time, after
// the frame has gone to the screen.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

std::unique_ptr<Runtime> open_qt_runtime(MediaBytes icon, std::string& why_not,
                                         std::span<const PictureToDecode> pictures) {
    // Both checks come before any thread of ours starts, since choosing the
    // display may set the toolkit's platform in the environment.
    if (auto problem = descriptor_problem()) {
        why_not = *problem;
        return nullptr;
    }
    const DisplayChoice display = choose_display();
    if (display.problem) {
        why_not = *display.problem;
        return nullptr;
    }
    // Started before the toolkit, so that the first picture is decoded by the
    // time the start window asks for it.
    auto store = std::make_unique<PictureStore>(pictures);
    return std::make_unique<QtRuntime>(icon, display.if_the_toolkit_fails, std::move(store));
}

QtRuntime::QtRuntime(MediaBytes icon, std::string line_on_failure, std::unique_ptr<PictureStore> pictures)
    : icon_(icon), pictures_(std::move(pictures)) {
    if (QApplication::instance() == nullptr) {
        if (!line_on_failure.empty())
            startup_guard_ = std::make_unique<StartupGuard>(std::string(program_name_) + ": " + line_on_failure);
        own_application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    // Only the start-up window's closing ends the loop, never another window's.
    QApplication::setQuitOnLastWindowClosed(false);
    if (xcb_connection_t* connection = x11_connection()) {
        x11_events_ = std::make_unique<X11EventFilter>(connection, [this](WId native) -> BuiltWindow* {
            for (const auto& [description, window] : windows_)
                if (window && window->internalWinId() == native) return window.data();
            return nullptr;
        });
        QCoreApplication::instance()->installNativeEventFilter(x11_events_.get());
    }
    install_fonts();
}

void QtRuntime::set_icon_once() {
    if (icon_set_) return;
    icon_set_ = true;
    // A broken icon is left out; the windows then show the toolkit's own.
    const QImage picture = decode_icon(icon_);
    if (!picture.isNull()) QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

void QtRuntime::after_first_paint() {
    set_icon_once();
    pictures_->release_later();
}

QtRuntime::~QtRuntime() {
    close_everything();
}

void QtRuntime::close_everything() {
    pictures_->stop();
    sound_.reset();
    for (auto& [description, window] : windows_) delete window.data();
    windows_.clear();
}

BuiltWindow* QtRuntime::build(const WindowDescription& description, QWidget* owner, Qt::WindowModality modality) {
    // Loading the icon wakes the toolkit's image plug-ins, which the start
    // window's first frame can do without; any later window gets it at once.
    if (&description != startup_window_) set_icon_once();
    auto* window = new BuiltWindow(description, owner, x11_events_ ? &x11_events_->window_manager() : nullptr);
    window->setWindowModality(modality);
    windows_[&description] = window;
    for (const ControlDescription& control : description.controls)
        window->add_control(control.name, create_control(control, window, *this));
    window->fit_best_frame();
    // The window is not on the screen yet, so nothing reaches it before its
    // created handler has returned.
    if (description.created != nullptr) description.created(*this);
    if (description.visible) window->show_on_screen();
    return window;
}

BuiltWindow* QtRuntime::window(const WindowDescription& description) const {
    // A closed window lives on until the event loop deletes it; meanwhile a
    // click may already ask for the window again, and must get a new one.
    const auto found = windows_.find(&description);
    if (found == windows_.end() || found->second.isNull() || found->second->closed()) return nullptr;
    return found->second.data();
}

void QtRuntime::load_startup_window(const WindowDescription& description) {
    startup_window_ = &description;
    BuiltWindow* window = build(description, nullptr, Qt::NonModal);
    startup_guard_.reset();
    new FirstPaintWatch(window, [this] { after_first_paint(); });
}

void QtRuntime::run_message_loop(std::int32_t value) {
    exit_value_ = value;
    BuiltWindow* startup = startup_window_ ? window(*startup_window_) : nullptr;
    if (startup == nullptr) return;
    QObject::connect(startup, &QObject::destroyed, QApplication::instance(), &QCoreApplication::quit);
    QApplication::exec();
}

void QtRuntime::end_program() {
    const std::int32_t status = exit_value_;
    close_everything();
    own_application_.reset();
    std::exit(status);
}

bool QtRuntime::load_window(const WindowDescription& description, const WindowDescription* parent,
                            bool dialog_mode) {
    if (window(description) != nullptr) return false;
    const WindowDescription* owner_description = parent ? parent : startup_window_;
    BuiltWindow* owner = owner_description ? window(*owner_description) : nullptr;
    QPointer<BuiltWindow> opened = build(description, owner, dialog_mode ? Qt::ApplicationModal : Qt::NonModal);
    if (!dialog_mode) return true;
    QEventLoop loop;
    QObject::connect(opened.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (opened) loop.exec();
    return true;
}

bool QtRuntime::set_window_picture(const WindowDescription& description, MediaBytes picture) {
    BuiltWindow* target = window(description);
    if (target == nullptr) return false;
    if (pictures_->decoded(picture).isNull()) {
        target->set_background(QImage());
        return false;
    }
    target->set_background([store = pictures_.get(), picture](QSize size) { return store->stretched(picture, size); });
    return true;
}

bool QtRuntime::set_picture_button_picture(const WindowDescription& description, std::string_view button_name,
                                           MediaBytes picture) {
    BuiltWindow* target = window(description);
    auto* button = target ? qobject_cast<PictureButton*>(target->control(button_name)) : nullptr;
    if (button == nullptr) return false;
    const QImage decoded = pictures_->decoded(picture);
    button->set_picture(decoded);
    return !decoded.isNull();
}

bool QtRuntime::play_sound(MediaBytes sound, std::optional<bool> repeat) {
    if (!sound_) sound_ = std::make_unique<SoundOutput>();
    return sound_->play(sound, repeat.value_or(false));
}

std::int32_t QtRuntime::auxiliary_command(std::int32_t command, std::int32_t argument) {
    return run_auxiliary_command(command, argument);
}

}  // namespace viewer
