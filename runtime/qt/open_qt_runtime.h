#pragma once

// How the program opens its run time on Qt.  Kept free of toolkit headers so
// that the entry point stays free of them too.

#include <memory>
#include <string>

#include "runtime/runtime.h"

namespace viewer {

// Opens the run time on Qt, with the application icon (ICO bytes that stay
// valid for the whole run) on every window.  Returns nullptr and a one-line
// reason when no display can be opened.
std::unique_ptr<Runtime> open_qt_runtime(MediaBytes icon, std::string& why_not);

}  // namespace viewer
