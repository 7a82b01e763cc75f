#pragma once

#include <optional>
#include <string>

namespace viewer {

// Which display the toolkit is to use, checked before it starts, since it
// aborts with several lines of its own on a display it cannot open.
struct DisplayChoice {
    // Set when no window can be shown: the one line that says why.
    std::optional<std::string> problem;
    // What to say should the toolkit fail to start a platform after all;
    // only X11 is checked here, any other platform is left to the toolkit.
    std::string if_the_toolkit_fails;
};

// Where Wayland is asked for and X11 works, also lets the toolkit fall back
// to X11 (it tries the platforms it is given in order).
DisplayChoice choose_display();

// Says why the program cannot run with the file descriptors it may open.  A
// soft limit below what the program needs is first raised towards the hard
// limit: too few descriptors leave the toolkit waiting for ever for a reply
// that needs one.
std::optional<std::string> descriptor_problem();

}  // namespace viewer
