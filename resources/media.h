#pragma once

// The media items linked into the program, found by their role and read in
// place: nothing here copies them and nothing at run time opens a file.

#include <cstdint>
#include <span>

namespace viewer {

enum class MediaRole {
#define MEDIA_ITEM(role, file) role,
#define PICTURE_ITEM(role, file, shown) role,
#define ICON_ITEM(role, file)
#include "resources/media.def"
#undef MEDIA_ITEM
#undef PICTURE_ITEM
#undef ICON_ITEM
};

std::span<const std::uint8_t> media_item(MediaRole role);

// When a picture is first shown: in the start window's first paint, or later.
enum class PictureShown { first_paint, later };

struct PictureItem {
    MediaRole role;
    PictureShown shown;
};

// Every picture among the media items.
inline constexpr PictureItem kPictureItems[] = {
#define MEDIA_ITEM(role, file)
#define PICTURE_ITEM(role, file, shown) {MediaRole::role, PictureShown::shown},
#define ICON_ITEM(role, file)
#include "resources/media.def"
#undef MEDIA_ITEM
#undef PICTURE_ITEM
#undef ICON_ITEM
};

// The application icon in ICO form, for the run time's windows.
std::span<const std::uint8_t> application_icon();

}  // namespace viewer
