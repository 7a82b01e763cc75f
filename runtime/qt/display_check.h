#pragma once

#include <optional>
#include <string>

namespace viewer {

// Says why no window can be shown, before the toolkit would abort on it.
// Only the X11 case is checked here; any other platform that was asked for
// is left to the toolkit.
std::optional<std::string> display_problem();

}  // namespace viewer
