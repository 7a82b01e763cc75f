// The start window: the start-up window of the program, with the start-screen
// picture behind two buttons.

#include "resources/windows.h"
#include "windows/start_window.h"

namespace viewer {
namespace {

using namespace literals;

constexpr ControlDescription kControls[] = {
    //name        left  top  width height visible disabled tab_stop clicked                    settings
    {"按钮4"_gbk, 696,   5,   48,  24,   true,   false,   true,    on_about_button_clicked,  centred_button("关于"_gbk)},
    {"按钮1"_gbk, 441, 472,  152,  32,   true,   false,   true,    on_lesson_button_clicked, centred_button("点击进入学习"_gbk)},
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
    .frame_style = kFrameStyleMain,
    .background_picture_mode = kPictureStretched,
    .background_colour = kDefaultColour,
    //      4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23
    .words = {0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    .controls = kControls,
    .created = on_start_window_created,
};

}  // namespace viewer
