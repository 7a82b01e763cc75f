/*
 * Declares the created handler that sets the About window's pictures.
 */
#pragma once

namespace viewer {

class Runtime;

void on_about_window_created(Runtime& runtime);

}  // namespace viewer
