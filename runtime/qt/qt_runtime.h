#pragma once

#include <QApplication>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

#include "runtime/pulse/sound_output.h"
#include "runtime/qt/built_window.h"
#include "runtime/qt/picture_store.h"
#include "runtime/qt/startup_guard.h"
#include "runtime/qt/x11_event_filter.h"
#include "runtime/runtime.h"

namespace viewer {

class QtRuntime final : public Runtime {
public:
    // Uses the running QApplication if there is one (as the tests do), or
    // creates one that hands the toolkit no command-line argument.  The icon,
    // in ICO form, is shown by every window; an empty one leaves the toolkit's.
    // Should the toolkit fail to start a platform or to build the start-up
    // window on it, the program says `line_on_failure` and ends with status 1.
    // Pictures come from `pictures` when it holds them.
    explicit QtRuntime(MediaBytes icon = {}, std::string line_on_failure = {},
                       std::unique_ptr<PictureStore> pictures = std::make_unique<PictureStore>());
    ~QtRuntime() override;

    void load_startup_window(const WindowDescription& window) override;
    void run_message_loop(std::int32_t value) override;
    void end_program() override;
    bool load_window(const WindowDescription& window, const WindowDescription* parent, bool dialog_mode) override;
    bool set_window_picture(const WindowDescription& window, MediaBytes picture) override;
    bool set_picture_button_picture(const WindowDescription& window, std::string_view button_name,
                                    MediaBytes picture) override;
    bool play_sound(MediaBytes sound, std::optional<bool> repeat) override;
    std::int32_t auxiliary_command(std::int32_t command, std::int32_t argument) override;

    // The open window built from this description, or nullptr.
    BuiltWindow* window(const WindowDescription& description) const;

private:
    // Stops the sound and deletes every window still open.
    void close_everything();
    BuiltWindow* build(const WindowDescription& description, QWidget* owner, Qt::WindowModality modality);
    void set_icon_once();
    void after_first_paint();

    std::unique_ptr<StartupGuard> startup_guard_;
    int argc_ = 1;
    char program_name_[8] = "lumivar";
    char* argv_[2] = {program_name_, nullptr};
    std::unique_ptr<QApplication> own_application_;
    std::unique_ptr<X11EventFilter> x11_events_;
    std::map<const WindowDescription*, QPointer<BuiltWindow>> windows_;
    const WindowDescription* startup_window_ = nullptr;
    std::int32_t exit_value_ = 0;
    std::unique_ptr<SoundOutput> sound_;
    MediaBytes icon_;
    std::unique_ptr<PictureStore> pictures_;
    bool icon_set_ = false;
};

}  // namespace viewer
