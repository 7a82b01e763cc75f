#pragma once

// Lookups that several tests share, so that each finds a stored control the
// same way, by the name constant the windows define.

#include <stdexcept>
#include <string_view>
#include <variant>

#include "description/window_description.h"

namespace viewer {

inline const ControlDescription& control_of(const WindowDescription& window, std::string_view gbk_name) {
    for (const ControlDescription& control : window.controls)
        if (control.name == gbk_name) return control;
    throw std::invalid_argument("no such control");
}

template <typename Settings>
const Settings& settings_of(const WindowDescription& window, std::string_view gbk_name) {
    return std::get<Settings>(control_of(window, gbk_name).settings);
}

}  // namespace viewer
