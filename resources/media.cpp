/*
 * Declares, for each entry of media.def, the start and end symbols that mark an item's linked
 * bytes, then turns a MediaRole into the span between them. The same list is expanded twice with
 * different macro meanings: once to declare the symbols of every item, icons included, and once to
 * build the switch cases. Icons have no MediaRole, so the application icon's symbols are read by
 * name in application_icon.
 */
#include "resources/media.h"

#define MEDIA_ITEM(role, file)                            \
    extern "C" const std::uint8_t viewer_media_##role##_start[]; \
    extern "C" const std::uint8_t viewer_media_##role##_end[];
#define PICTURE_ITEM(role, file, shown) MEDIA_ITEM(role, file)
#define ICON_ITEM MEDIA_ITEM
#include "resources/media.def"
#undef MEDIA_ITEM
#undef PICTURE_ITEM
#undef ICON_ITEM

namespace viewer {
namespace {

// The length is end minus start, so end must not lie before start; equal pointers give an empty
// span.
std::span<const std::uint8_t> between(const std::uint8_t* start, const std::uint8_t* end) {
    return {start, static_cast<std::size_t>(end - start)};
}

}  // namespace

std::span<const std::uint8_t> media_item(MediaRole role) {
    switch (role) {
#define MEDIA_ITEM(role, file) \
    case MediaRole::role: return between(viewer_media_##role##_start, viewer_media_##role##_end);
#define PICTURE_ITEM(role, file, shown) MEDIA_ITEM(role, file)
// Expands to nothing here: icons have no MediaRole enumerator, so a case for them could not
// compile.
#define ICON_ITEM(role, file)
#include "resources/media.def"
#undef MEDIA_ITEM
#undef PICTURE_ITEM
#undef ICON_ITEM
    }
    // Reached only for a value outside the enumerators, which yields an empty span.
    return {};
}

std::span<const std::uint8_t> application_icon() {
    return between(viewer_media_application_icon_start, viewer_media_application_icon_end);
}

}  // namespace viewer
