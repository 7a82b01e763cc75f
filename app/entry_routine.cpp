/*
 * Shows the start window, runs the message loop until it returns, then ends the program.
 */
#include "app/entry_routine.h"

#include "windows/windows.h"
#include "runtime/runtime.h"

namespace viewer {

void entry_routine(Runtime& runtime) {
    runtime.load_startup_window(kStartWindow);
    runtime.run_message_loop(0);
    runtime.end_program();
}

}  // namespace viewer
