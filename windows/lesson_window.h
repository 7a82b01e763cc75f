/*
 * Declares the handler that runs when the lesson window is created.
 */
#pragma once

namespace viewer {

class Runtime;

void on_lesson_window_created(Runtime& runtime);

}  // namespace viewer
