#pragma once

// The program's three windows, and the control names that handlers use.

#include <string_view>

#include "resources/gbk_literal.h"
#include "resources/window_description.h"

namespace viewer {

extern const WindowDescription kStartWindow;
extern const WindowDescription kLessonWindow;
extern const WindowDescription kAboutWindow;

namespace about_controls {
using namespace literals;
inline constexpr std::string_view kBanner = "图形按钮1"_gbk;
inline constexpr std::string_view kBadge = "图形按钮2"_gbk;
}  // namespace about_controls

}  // namespace viewer
