#pragma once

// The settings of each control kind, in the order a control description
// stores them after the fields that every control has.

#include <cstdint>
#include <string_view>
#include <variant>

#include "resources/gbk_literal.h"

namespace viewer {

// 0x00BBGGRR: red in the lowest byte.  kDefaultColour means "no colour of
// this control's own" and is never painted.
struct ColourWord {
    std::uint32_t value;

    constexpr bool is_default() const { return value == 0xFF000000u; }
    constexpr int red() const { return static_cast<int>(value & 0xFF); }
    constexpr int green() const { return static_cast<int>((value >> 8) & 0xFF); }
    constexpr int blue() const { return static_cast<int>((value >> 16) & 0xFF); }
    friend constexpr bool operator==(ColourWord, ColourWord) = default;
};

inline constexpr ColourWord kDefaultColour{0xFF000000u};

// A font in the fields and order of a Windows LOGFONT (8-bit text form).
struct FontRecord {
    std::int32_t height;  // < 0: em height in pixels; > 0: cell height; 0: default
    std::int32_t width;
    std::int32_t escapement;
    std::int32_t orientation;
    std::int32_t weight;  // 400 normal, 700 bold
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strike_out;
    std::uint8_t char_set;  // 134 GB2312, 0 ANSI
    std::uint8_t out_precision;
    std::uint8_t clip_precision;
    std::uint8_t quality;
    std::uint8_t pitch_and_family;  // low two bits pitch, high four bits family
    FaceNameBytes face_name;        // GBK, ends at the first NUL
};

inline constexpr std::uint8_t kCharSetAnsi = 0;
inline constexpr std::uint8_t kCharSetGb2312 = 134;

// Alignment codes shared by every kind that has one.
inline constexpr std::int32_t kAlignLeft = 0;
inline constexpr std::int32_t kAlignCentre = 1;
inline constexpr std::int32_t kAlignRight = 2;

struct ButtonSettings {
    std::int32_t format_version;
    std::int32_t word1;
    std::int32_t horizontal_alignment;
    std::int32_t vertical_alignment;
    std::int32_t word4;
    const FontRecord* font;  // nullptr: the default font
    std::string_view caption;
};

// Every button of the program stores these words: its caption centred both
// ways in the default font.
constexpr ButtonSettings centred_button(std::string_view caption) {
    return {.format_version = 1, .word1 = 0, .horizontal_alignment = kAlignCentre,
            .vertical_alignment = kAlignCentre, .word4 = 0, .font = nullptr, .caption = caption};
}

struct PictureButtonSettings {
    std::int32_t format_version;
    std::int32_t word1;
    std::int32_t word2;
    ColourWord transparent_colour;
    std::int32_t word4;
    std::int32_t word5;
    std::int32_t word6;
    std::int32_t word7;
};

struct HyperlinkBoxSettings {
    std::int32_t format_version;
    std::int32_t horizontal_alignment;
    ColourWord link_colour1;
    ColourWord link_colour2;
    ColourWord link_colour3;
    ColourWord background_colour;
    std::int32_t word6;
    const FontRecord* font;
    std::string_view caption;
    std::string_view link_text;
    std::string_view link_target;
};

struct TransparentLabelSettings {
    std::int32_t format_version;
    std::int32_t horizontal_alignment;
    ColourWord text_colour;
    std::int32_t word3;
    std::int32_t word4;
    std::int32_t word_wrap;
    const FontRecord* font;
    std::string_view caption;
};

using ControlSettings =
    std::variant<ButtonSettings, PictureButtonSettings, HyperlinkBoxSettings, TransparentLabelSettings>;

}  // namespace viewer
