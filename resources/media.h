#pragma once

// The media items linked into the program, found by their role and read in
// place: nothing here copies them and nothing at run time opens a file.

#include <cstdint>
#include <span>

namespace viewer {

enum class MediaRole {
    start_screen_picture,
    intro_sound,
    lesson_page_picture,
    about_backdrop_picture,
    about_banner_picture,
    about_badge_picture,
};

std::span<const std::uint8_t> media_item(MediaRole role);

// The application icon in ICO form, for the run time's windows.
std::span<const std::uint8_t> application_icon();

}  // namespace viewer
