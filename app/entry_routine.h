#pragma once

namespace viewer {

class Runtime;

// Where the program's own logic starts and ends.
void entry_routine(Runtime& runtime);

}  // namespace viewer
