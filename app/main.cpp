/*
 * Opens the Qt runtime with the application icon and built-in pictures and runs the entry routine;
 * a failed open prints its reason and exits with 1.
 */
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "app/entry_routine.h"
#include "resources/media.h"
#include "runtime/qt/open_qt_runtime.h"

int main() {
    using viewer::PictureShown;
    viewer::PictureToDecode pictures[std::size(viewer::kPictureItems)];
    // Pairs each picture's bytes with whether it is shown at the first paint.
    for (std::size_t i = 0; i < std::size(pictures); ++i)
        pictures[i] = {viewer::media_item(viewer::kPictureItems[i].role),
                       viewer::kPictureItems[i].shown == PictureShown::first_paint};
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
