#pragma once

#include <cstdint>

namespace viewer {

// The run time's small library of numbered helper commands.
//
// Command 5 asks whether the library offers at least the feature level given
// as its argument and answers 1 or 0.  It is instant and touches no window,
// sound or setting.  Unknown commands answer 0.
std::int32_t run_auxiliary_command(std::int32_t command, std::int32_t argument);

inline constexpr std::int32_t kAuxiliaryFeatureLevel = 120;

}  // namespace viewer
