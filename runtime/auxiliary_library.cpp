/*
 * Answers numbered helper commands; only command 5, a feature-level check, answers anything but 0.
 */
#include "runtime/auxiliary_library.h"

namespace viewer {

std::int32_t run_auxiliary_command(std::int32_t command, std::int32_t argument) {
    switch (command) {
    case 5:
        // With level 120, argument 120 answers 1 and 121 answers 0.
        return argument <= kAuxiliaryFeatureLevel ? 1 : 0;
    default:
        return 0;
    }
}

}  // namespace viewer
