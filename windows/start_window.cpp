// The start window: the start-up window of the program, with the start-screen
// picture behind two buttons, and its handlers.  Like every handler of the
// program they test no result: each request is made whatever the one before
// it gave back.

#include "resources/media.h"
#include "runtime/runtime.h"
#include "windows/windows.h"

namespace viewer {
namespace {

using namespace literals;
using namespace start_controls;

constexpr ControlDescription kControls[] = {
    //name         left  top  width height visible disabled tab_stop clicked                    settings
    {kAboutButton,  696,   5,   48,  24,   true,   false,   true,    on_about_button_clicked,  centred_button("关于"_gbk)},
    {kLessonButton, 441, 472,  152,  32,   true,   false,   true,    on_lesson_button_clicked, centred_button("点击进入学习"_gbk)},
};

}  // namespace

constexpr WindowDescription kStartWindow{
    .title = "Lumivar"_gbk,
    .left = 50,
    .top = 50,
    .width = 855,
    .height = 563,
    .visible = true,
    .disabled = false,
    .frame_style = FrameStyle::main,
    .background_picture_mode = PictureMode::stretched,
    .background_colour = kDefaultColour,
    //      4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23
    .words = {0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    .controls = kControls,
    .created = on_start_window_created,
};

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
