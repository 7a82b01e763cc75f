/*
 * Declares the start window's handlers for its creation and its two button clicks.
 */
#pragma once

namespace viewer {

class Runtime;

void on_start_window_created(Runtime& runtime);
void on_lesson_button_clicked(Runtime& runtime);
void on_about_button_clicked(Runtime& runtime);

}  // namespace viewer
