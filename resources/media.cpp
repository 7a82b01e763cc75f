#include "resources/media.h"

#define DECLARE_MEDIA(symbol)                        \
    extern "C" const std::uint8_t symbol##_start[]; \
    extern "C" const std::uint8_t symbol##_end[];

DECLARE_MEDIA(viewer_media_start_screen)
DECLARE_MEDIA(viewer_media_intro_sound)
DECLARE_MEDIA(viewer_media_lesson_page)
DECLARE_MEDIA(viewer_media_about_backdrop)
DECLARE_MEDIA(viewer_media_about_banner)
DECLARE_MEDIA(viewer_media_about_badge)
DECLARE_MEDIA(viewer_media_app_icon)

namespace viewer {
namespace {

std::span<const std::uint8_t> between(const std::uint8_t* start, const std::uint8_t* end) {
    return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

std::span<const std::uint8_t> media_item(MediaRole role) {
    switch (role) {
    case MediaRole::start_screen_picture:
        return between(viewer_media_start_screen_start, viewer_media_start_screen_end);
    case MediaRole::intro_sound:
        return between(viewer_media_intro_sound_start, viewer_media_intro_sound_end);
    case MediaRole::lesson_page_picture:
        return between(viewer_media_lesson_page_start, viewer_media_lesson_page_end);
    case MediaRole::about_backdrop_picture:
        return between(viewer_media_about_backdrop_start, viewer_media_about_backdrop_end);
    case MediaRole::about_banner_picture:
        return between(viewer_media_about_banner_start, viewer_media_about_banner_end);
    case MediaRole::about_badge_picture:
        return between(viewer_media_about_badge_start, viewer_media_about_badge_end);
    }
    return {};
}

std::span<const std::uint8_t> application_icon() {
    return between(viewer_media_app_icon_start, viewer_media_app_icon_end);
}

}  // namespace viewer
