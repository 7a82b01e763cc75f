#pragma once

#include <string>

namespace viewer {

// While the toolkit starts its platform and builds the first window, holds
// its messages back and turns a fatal one (no platform could start, a
// platform with no screen) into one line and exit status 1 instead of an
// abort.  When the guard ends, the messages held are written out as the
// toolkit would have written them.  One guard at a time.
class StartupGuard {
public:
    explicit StartupGuard(std::string line_on_failure);
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;
};

}  // namespace viewer
