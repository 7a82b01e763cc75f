/*
 * Turns a stored FontRecord into a toolkit-free FontRequest. The face name is cut at its first NUL
 * and decoded from GBK. The height's sign picks its kind and its size is capped. The weight gets a
 * default and a cap. The flags become bools, and the char set and pitch-family byte map onto
 * enums, where any value not listed falls to `any`.
 */
#include "runtime/font_request.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/gbk.h"

namespace viewer {
namespace {

// A height beyond this is no font anyone can read; capping it keeps a broken
// record from asking the toolkit for a glyph cache the size of the screen.
constexpr std::int64_t kMaxPixels = 1000;
// A record weight of 0 or below reads as this.
constexpr int kNormalWeight = 400;

// Char sets other than ANSI and GB2312 map to any.
FontScript script_of(std::uint8_t char_set) {
    switch (char_set) {
        case kCharSetAnsi: return FontScript::western;
        case kCharSetGb2312: return FontScript::simplified_chinese;
        default: return FontScript::any;
    }
}

FontPitch pitch_of(std::uint8_t pitch_and_family) {
    // Only the low two bits count; 0 and 3 both give any.
    switch (pitch_and_family & 0x03) {
        case 1: return FontPitch::fixed;
        case 2: return FontPitch::variable;
        default: return FontPitch::any;
    }
}

FontFamily family_of(std::uint8_t pitch_and_family) {
    // The mask keeps the high four bits: 0x22 gives swiss here and variable in pitch_of, and 0x60
    // and above give any.
    switch (pitch_and_family & 0xF0) {
        case 0x10: return FontFamily::roman;
        case 0x20: return FontFamily::swiss;
        case 0x30: return FontFamily::modern;
        case 0x40: return FontFamily::script;
        case 0x50: return FontFamily::decorative;
        default: return FontFamily::any;
    }
}

}  // namespace

std::string_view face_name(const FontRecord& font) {
    // With no NUL among the 32 bytes, end is the array's end and all 32 bytes form the name.
    const auto end = std::find(font.face_name.begin(), font.face_name.end(), '\0');
    return {font.face_name.data(), static_cast<std::size_t>(end - font.face_name.begin())};
}

FontRequest read_font_record(const FontRecord& font) {
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t height = font.height;
    // For example -16 gives em_pixels with pixels 16, and 0 gives platform_default with pixels 0;
    // INT32_MIN gives 2147483648, capped to 1000.
    const FontHeight height_kind = height < 0   ? FontHeight::em_pixels
                                   : height > 0 ? FontHeight::cell_pixels
                                                : FontHeight::platform_default;
    // For example 0 becomes 400, 700 stays 700, and 1200 becomes 1000.
    const int weight = font.weight <= 0 ? kNormalWeight : std::min(font.weight, 1000);
    return {
        .face = gbk_to_utf8(face_name(font)),
        .height_kind = height_kind,
        .pixels = static_cast<int>(std::min(std::abs(height), kMaxPixels)),
        .weight = weight,
        .italic = font.italic != 0,
        .underline = font.underline != 0,
        .strike_out = font.strike_out != 0,
        .script = script_of(font.char_set),
        .pitch = pitch_of(font.pitch_and_family),
        .family = family_of(font.pitch_and_family),
    };
}

}  // namespace viewer
