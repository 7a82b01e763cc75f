#include <cstdio>
#include <memory>
#include <string>

#include "app/entry_routine.h"
#include "resources/media.h"
#include "runtime/qt/open_qt_runtime.h"
#include "windows/windows.h"

int main() {
    using viewer::MediaRole;
    using viewer::media_item;
    // What the windows' created handlers will set.  Only the start screen is
    // needed for the first paint; the rest is made while the user looks at it.
    const viewer::PictureToWarm pictures[] = {
        {media_item(MediaRole::start_screen_picture), &viewer::kStartWindow, true},
        {media_item(MediaRole::lesson_page_picture), &viewer::kLessonWindow, false},
        {media_item(MediaRole::about_backdrop_picture), &viewer::kAboutWindow, false},
        {media_item(MediaRole::about_banner_picture), nullptr, false},
        {media_item(MediaRole::about_badge_picture), nullptr, false},
    };
    std::string why_not;
    std::unique_ptr<viewer::Runtime> runtime =
        viewer::open_qt_runtime(viewer::application_icon(), why_not, pictures);
    if (!runtime) {
        std::fprintf(stderr, "lumivar: %s\n", why_not.c_str());
        return 1;
    }
    viewer::entry_routine(*runtime);
    return 0;
}
