// The lesson window: the page of lesson 1 behind a column of buttons for the
// lessons that follow, which are shown disabled.  The buttons are stored from
// the bottom up; on the screen they read lessons 2 to 10 from the top down.

#include "resources/media.h"
#include "runtime/runtime.h"
#include "windows/windows.h"

namespace viewer {
namespace {

using namespace literals;
using namespace lesson_controls;

constexpr TransparentLabelSettings kHiddenLabel{
    .format_version = 1, .horizontal_alignment = Alignment::left, .text_colour = ColourWord{0x000000FF},
    .word3 = 0, .word4 = 1, .word_wrap = 1, .font = &shared_fonts::kSongTi16, .caption = ""_gbk,
};

constexpr ControlDescription kControls[] = {
    //name            left  top  width height visible disabled tab_stop clicked  settings
    {"透明标签1"_gbk, 120,  72,   16,  480,  false,  false,   false,   nullptr, kHiddenLabel},
    {kLesson10Button,  39, 449,   56,   32,  true,   true,    true,    nullptr, centred_button("第十课"_gbk)},
    {"按钮8"_gbk,      39, 401,   56,   32,  true,   true,    true,    nullptr, centred_button("第九课"_gbk)},
    {"按钮7"_gbk,      39, 355,   56,   32,  true,   true,    true,    nullptr, centred_button("第八课"_gbk)},
    {"按钮6"_gbk,      39, 307,   56,   32,  true,   true,    true,    nullptr, centred_button("第七课"_gbk)},
    {"按钮5"_gbk,      39, 259,   56,   32,  true,   true,    true,    nullptr, centred_button("第六课"_gbk)},
    {kLesson5Button,   39, 211,   56,   32,  true,   true,    true,    nullptr, centred_button("第5课"_gbk)},
    {"按钮3"_gbk,      39, 163,   56,   32,  true,   true,    true,    nullptr, centred_button("第四课"_gbk)},
    {"按钮2"_gbk,      39, 123,   56,   32,  true,   true,    true,    nullptr, centred_button("第三课"_gbk)},
    {kLesson2Button,   39,  83,   56,   32,  true,   true,    true,    nullptr, centred_button("第二课"_gbk)},
};

}  // namespace

constexpr WindowDescription kLessonWindow{
    .title = "   ---------------Lumivar 2.0---------------第一课"_gbk,
    .left = 50,
    .top = 50,
    .width = 861,
    .height = 612,
    .visible = true,
    .disabled = false,
    .frame_style = FrameStyle::dialog,
    .background_picture_mode = PictureMode::stretched,
    .background_colour = kDefaultColour,
    //      4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23
    .words = {0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    .controls = kControls,
    .created = on_lesson_window_created,
};

void on_lesson_window_created(Runtime& runtime) {
    runtime.set_window_picture(kLessonWindow, media_item(MediaRole::lesson_page_picture));
}

}  // namespace viewer
