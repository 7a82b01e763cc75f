#pragma once

// The settings of each control kind, in the order a control description
// stores them after the fields that every control has.  Words that nothing
// reads are kept all the same: they are part of what a description stores.

#include <cstdint>
#include <string_view>
#include <variant>

#include "description/colour_word.h"
#include "description/font_record.h"

namespace viewer {

// How a kind that has an alignment code sets its text.  The descriptions may
// hold other numbers; those read as left.
enum class Alignment : std::int32_t { left = 0, centre = 1, right = 2 };

struct ButtonSettings {
    std::int32_t format_version;
    std::int32_t word1;
    Alignment horizontal_alignment;
    Alignment vertical_alignment;
    std::int32_t word4;
    const FontRecord* font;  // nullptr: the default font
    std::string_view caption;
};

// Every button of the program stores these words: its caption centred both
// ways in the default font.
constexpr ButtonSettings centred_button(std::string_view caption) {
    return {.format_version = 1, .word1 = 0, .horizontal_alignment = Alignment::centre,
            .vertical_alignment = Alignment::centre, .word4 = 0, .font = nullptr, .caption = caption};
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
    Alignment horizontal_alignment;
    ColourWord link_colour1;  // at rest
    ColourWord link_colour2;  // under the pointer
    ColourWord link_colour3;  // once a click has opened the target
    ColourWord background_colour;
    std::int32_t word6;
    const FontRecord* font;
    std::string_view caption;
    std::string_view link_text;
    std::string_view link_target;
};

struct TransparentLabelSettings {
    std::int32_t format_version;
    Alignment horizontal_alignment;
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
