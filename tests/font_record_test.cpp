// Reading a font record into what it asks of a toolkit.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "description/gbk_literal.h"
#include "runtime/font_request.h"

namespace viewer {
namespace {

using namespace literals;

constexpr FontRecord kPlain{
    .height = -16, .width = 0, .escapement = 0, .orientation = 0, .weight = 400,
    .italic = 0, .underline = 0, .strike_out = 0, .char_set = kCharSetGb2312,
    .out_precision = 3, .clip_precision = 2, .quality = 1, .pitch_and_family = 0x02,
    .face_name = "宋体"_face,
};

FaceNameBytes all_32_bytes_named() {
    FaceNameBytes bytes;
    bytes.fill('X');
    return bytes;
}

// Catches leftover bytes after the NUL leaking into the face, and GBK read as anything else.
TEST(FontRecord, FaceEndsAtTheFirstNulAndIsDecodedFromGbk) {
    struct Case {
        FaceNameBytes bytes;
        std::string face;
    };
    const Case cases[] = {
        {"Arial\0Black"_face, "Arial"},
        {"宋体\0a"_face, "宋体"},
        {"方正卡通简体\0aHei UI"_face, "方正卡通简体"},
        {"\0Arial"_face, ""},
        {all_32_bytes_named(), std::string(32, 'X')},
    };
    for (const Case& c : cases) {
        FontRecord record = kPlain;
        record.face_name = c.bytes;
        EXPECT_EQ(read_font_record(record).face, c.face);
    }
}

// Catches a sign mix-up between em and cell height, and overflow on the most negative height.
TEST(FontRecord, HeightSignSelectsEmOrCellHeight) {
    struct Case {
        std::int32_t height;
        FontHeight kind;
        int pixels;
    };
    const Case cases[] = {
        {-16, FontHeight::em_pixels, 16},
        {-21, FontHeight::em_pixels, 21},
        {16, FontHeight::cell_pixels, 16},
        {0, FontHeight::platform_default, 0},
        {INT32_MIN, FontHeight::em_pixels, 1000},
        {INT32_MAX, FontHeight::cell_pixels, 1000},
    };
    for (const Case& c : cases) {
        FontRecord record = kPlain;
        record.height = c.height;
        const FontRequest request = read_font_record(record);
        EXPECT_EQ(request.height_kind, c.kind) << c.height;
        EXPECT_EQ(request.pixels, c.pixels) << c.height;
    }
}

// Catches weight 0 ("any weight") read as the thinnest face, and weights outside 1 to 1000.
TEST(FontRecord, WeightIsKeptWithinTheScale) {
    const std::pair<std::int32_t, int> cases[] = {{400, 400}, {700, 700}, {0, 400}, {-5, 400},
                                                  {1, 1},     {1000, 1000}, {1500, 1000}};
    for (const auto& [stored, read] : cases) {
        FontRecord record = kPlain;
        record.weight = stored;
        EXPECT_EQ(read_font_record(record).weight, read) << stored;
    }
}

// Catches the two character sets of the windows swapped, or an unknown set taken for one of them.
TEST(FontRecord, CharacterSetSteersTheScript) {
    const std::pair<std::uint8_t, FontScript> cases[] = {
        {134, FontScript::simplified_chinese},
        {0, FontScript::western},
        {1, FontScript::any},
        {128, FontScript::any},
    };
    for (const auto& [char_set, script] : cases) {
        FontRecord record = kPlain;
        record.char_set = char_set;
        EXPECT_EQ(read_font_record(record).script, script) << int(char_set);
    }
}

// Catches pitch and family read from the wrong bits.
TEST(FontRecord, PitchAndFamilySplitIntoPitchAndStyle) {
    struct Case {
        std::uint8_t stored;
        FontPitch pitch;
        FontFamily family;
    };
    const Case cases[] = {
        {0x02, FontPitch::variable, FontFamily::any},
        {0x22, FontPitch::variable, FontFamily::swiss},
        {0x41, FontPitch::fixed, FontFamily::script},
        {0x00, FontPitch::any, FontFamily::any},
        {0x13, FontPitch::any, FontFamily::roman},
        {0x31, FontPitch::fixed, FontFamily::modern},
        {0x52, FontPitch::variable, FontFamily::decorative},
        {0x60, FontPitch::any, FontFamily::any},
    };
    for (const Case& c : cases) {
        FontRecord record = kPlain;
        record.pitch_and_family = c.stored;
        const FontRequest request = read_font_record(record);
        EXPECT_EQ(request.pitch, c.pitch) << int(c.stored);
        EXPECT_EQ(request.family, c.family) << int(c.stored);
    }
}

}  // namespace
}  // namespace viewer
