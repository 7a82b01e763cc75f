#pragma once

// The program's three windows, the names of the controls that its handlers
// and tests reach, and the handlers themselves.

#include <string_view>

#include "description/gbk_literal.h"
#include "description/window_description.h"

namespace viewer {

extern const WindowDescription kStartWindow;
extern const WindowDescription kLessonWindow;
extern const WindowDescription kAboutWindow;

namespace start_controls {
using namespace literals;
inline constexpr std::string_view kLessonButton = "按钮1"_gbk;
inline constexpr std::string_view kAboutButton = "按钮4"_gbk;
}  // namespace start_controls

namespace lesson_controls {
using namespace literals;
inline constexpr std::string_view kLesson2Button = "按钮1"_gbk;
inline constexpr std::string_view kLesson5Button = "按钮4"_gbk;
inline constexpr std::string_view kLesson10Button = "按钮9"_gbk;
}  // namespace lesson_controls

namespace about_controls {
using namespace literals;
inline constexpr std::string_view kBanner = "图形按钮1"_gbk;
inline constexpr std::string_view kBadge = "图形按钮2"_gbk;
inline constexpr std::string_view kSupportLink = "超级链接框2"_gbk;
inline constexpr std::string_view kSupportLabel = "透明标签5"_gbk;
inline constexpr std::string_view kCopyrightLabel = "透明标签4"_gbk;
inline constexpr std::string_view kRightsHolderLabel = "透明标签3"_gbk;
}  // namespace about_controls

namespace shared_fonts {
using namespace literals;
// Stored by both the lesson and the About window.
inline constexpr FontRecord kSongTi16{
    .height = -16, .width = 0, .escapement = 0, .orientation = 0, .weight = 400,
    .italic = 0, .underline = 0, .strike_out = 0, .char_set = kCharSetGb2312,
    .out_precision = 3, .clip_precision = 2, .quality = 1, .pitch_and_family = 0x02,
    .face_name = "宋体\0a"_face,
};
}  // namespace shared_fonts

void on_start_window_created(Runtime& runtime);
void on_lesson_button_clicked(Runtime& runtime);
void on_about_button_clicked(Runtime& runtime);
void on_lesson_window_created(Runtime& runtime);
void on_about_window_created(Runtime& runtime);

}  // namespace viewer
