#pragma once

// The one place where the program picks its run time.  Kept free of toolkit
// headers so that the entry point stays free of them too.

#include <memory>
#include <string>

#include "runtime/runtime.h"

namespace viewer {

// Opens the run time on Qt.  Returns nullptr and a one-line reason when no
// display can be opened.
std::unique_ptr<Runtime> open_qt_runtime(std::string& why_not);

}  // namespace viewer
