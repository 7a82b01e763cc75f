#include "windows/lesson_window.h"

#include "resources/media.h"
#include "resources/windows.h"
#include "runtime/runtime.h"

namespace viewer {

void on_lesson_window_created(Runtime& runtime) {
    runtime.set_window_picture(kLessonWindow, media_item(MediaRole::lesson_page_picture));
}

}  // namespace viewer
