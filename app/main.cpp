#include <cstdio>
#include <memory>
#include <string>

#include "app/entry_routine.h"
#include "resources/media.h"
#include "runtime/qt/open_qt_runtime.h"

int main() {
    std::string why_not;
    std::unique_ptr<viewer::Runtime> runtime = viewer::open_qt_runtime(viewer::application_icon(), why_not);
    if (!runtime) {
        std::fprintf(stderr, "lumivar: %s\n", why_not.c_str());
        return 1;
    }
    viewer::entry_routine(*runtime);
    return 0;
}
