// The About window's one handler; it tests no result, like every handler.

#include "windows/about_window.h"

#include "resources/media.h"
#include "resources/windows.h"
#include "runtime/runtime.h"

namespace viewer {

void on_about_window_created(Runtime& runtime) {
    runtime.set_window_picture(kAboutWindow, media_item(MediaRole::about_backdrop_picture));
    runtime.set_picture_button_picture(kAboutWindow, about_controls::kBanner,
                                       media_item(MediaRole::about_banner_picture));
    runtime.set_picture_button_picture(kAboutWindow, about_controls::kBadge,
                                       media_item(MediaRole::about_badge_picture));
}

}  // namespace viewer
