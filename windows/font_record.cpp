/*
 * Returns a font record's face name: the bytes before its first NUL, or the whole array when it
 * has none.
 */
#include "windows/font_record.h"

#include <algorithm>

namespace viewer {

std::string_view face_name(const FontRecord& font) {
    const auto end = std::find(font.face_name.begin(), font.face_name.end(), '\0');
    return {font.face_name.data(), static_cast<std::size_t>(end - font.face_name.begin())};
}

}  // namespace viewer
