#pragma once

// How the program opens its run time on Qt.  Kept free of toolkit headers so
// that the entry point stays free of them too.

#include <memory>
#include <span>
#include <string>

#include "runtime/runtime.h"

namespace viewer {

// A picture that the program will show, so that the run time can decode it
// ahead of the request.  The first paint waits only for those marked
// `before_first_paint`; the others are decoded after it.
struct PictureToDecode {
    MediaBytes bytes;
    bool before_first_paint;
};

// Opens the run time on Qt, with the application icon (ICO bytes) on every
// window, and starts decoding the pictures once the display has been found.
// The bytes of both must live as long as the program.  Returns nullptr and a
// one-line reason when no display can be opened.
std::unique_ptr<Runtime> open_qt_runtime(MediaBytes icon, std::string& why_not,
                                         std::span<const PictureToDecode> pictures = {});

}  // namespace viewer
