#pragma once

#include <string>
#include <string_view>

#include "description/font_record.h"

namespace viewer {

// The face name of a font record, as GBK bytes: everything before the first
// NUL of its 32 bytes.  Bytes after that NUL are leftovers and never part of it.
std::string_view face_name(const FontRecord& font);

enum class FontHeight { platform_default, em_pixels, cell_pixels };
enum class FontScript { any, western, simplified_chinese };
enum class FontPitch { any, fixed, variable };
enum class FontFamily { any, roman, swiss, modern, script, decorative };

// What a font record asks for, read without any toolkit so that a run time
// only has to turn each field into one call.
struct FontRequest {
    std::string face;  // UTF-8
    FontHeight height_kind;
    int pixels;  // the height's size; 0 with the platform's default height
    int weight;  // 1 to 1000; a record that leaves it open reads as 400
    bool italic;
    bool underline;
    bool strike_out;
    FontScript script;
    FontPitch pitch;
    FontFamily family;
};

FontRequest read_font_record(const FontRecord& font);

}  // namespace viewer
