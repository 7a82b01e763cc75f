#pragma once

// The one place where the program picks its run time.  Kept free of toolkit
// headers so that the entry point stays free of them too.

#include <memory>
#include <span>
#include <string>

#include "runtime/runtime.h"

namespace viewer {

struct WindowDescription;

// A picture that the program will show, so that the run time can make it
// ahead of the request: stretched over the client area of `stretched_over`,
// or as it is when that is null.  The first paint waits only for those marked
// `before_first_paint`; the others are made after it.
struct PictureToWarm {
    MediaBytes bytes;
    const WindowDescription* stretched_over;
    bool before_first_paint;
};

// Opens the run time on Qt, and starts making the pictures at once, the
// bytes of which must live as long as the program.  Returns nullptr and a
// one-line reason when no display can be opened.
std::unique_ptr<Runtime> open_qt_runtime(std::string& why_not, std::span<const PictureToWarm> pictures = {});

}  // namespace viewer
