// Handlers of the start window.  Like every handler of the program they test
// no result: each request is made whatever the one before it gave back.

#include "windows/start_window.h"

#include "resources/media.h"
#include "resources/windows.h"
#include "runtime/runtime.h"

namespace viewer {

void on_start_window_created(Runtime& runtime) {
    runtime.auxiliary_command(5, 118);
    runtime.set_window_picture(kStartWindow, media_item(MediaRole::start_screen_picture));
    runtime.play_sound(media_item(MediaRole::intro_sound), std::nullopt);
}

void on_lesson_button_clicked(Runtime& runtime) {
    runtime.load_window(kLessonWindow, nullptr, true);
}

void on_about_button_clicked(Runtime& runtime) {
    runtime.load_window(kAboutWindow, nullptr, true);
}

}  // namespace viewer
