// The About window: banner and badge pictures, the rights lines and the
// support row over a backdrop picture, and its one handler.  The stored order
// is not the order on the screen; from the top down the controls read banner,
// badge, rights holder, rights notice, then the support label and link.

#include "resources/media.h"
#include "runtime/runtime.h"
#include "windows/windows.h"

namespace viewer {
namespace {

using namespace literals;
using namespace about_controls;

constexpr FontRecord kArialBold{
    .height = -16, .width = 0, .escapement = 0, .orientation = 0, .weight = 700,
    .italic = 0, .underline = 0, .strike_out = 0, .char_set = kCharSetAnsi,
    .out_precision = 3, .clip_precision = 2, .quality = 1, .pitch_and_family = 0x22,
    .face_name = "Arial\0Black"_face,
};

// Only the rights holder line uses this font; face_name stops at the first NUL, so the bytes after
// it are never part of the name.
constexpr FontRecord kCartoonBold{
    .height = -21, .width = 0, .escapement = 0, .orientation = 0, .weight = 700,
    .italic = 0, .underline = 0, .strike_out = 0, .char_set = kCharSetGb2312,
    .out_precision = 3, .clip_precision = 2, .quality = 1, .pitch_and_family = 0x41,
    .face_name = "方正卡通简体\0aHei UI"_face,
};

// Both picture buttons share these settings; in 0x00BBGGRR form 0x00FFFFFF sets every channel to
// 255, so white is the transparent colour.
constexpr PictureButtonSettings kWhiteKeyed{
    .format_version = 1, .word1 = 0, .word2 = 0, .transparent_colour = ColourWord{0x00FFFFFF},
    .word4 = 0, .word5 = 0, .word6 = 0, .word7 = 0,
};

// With red in the lowest byte, 0x00FF0000 is pure blue; kDefaultColour as the background means
// this control paints no background of its own.
constexpr HyperlinkBoxSettings kSupportAddress{
    .format_version = 1,
    .horizontal_alignment = Alignment::left,
    .link_colour1 = ColourWord{0x00FF0000},
    .link_colour2 = ColourWord{0x00000080},
    .link_colour3 = ColourWord{0x00A85E33},
    .background_colour = kDefaultColour,
    .word6 = 5,
    .font = nullptr,
    .caption = ""_gbk,
    .link_text = "    help@lumivar.example"_gbk,
    .link_target = ""_gbk,
};

// The labels differ only in alignment, font and caption; the result keeps the font's address, so
// the font must outlive it.
constexpr TransparentLabelSettings label(Alignment alignment, const FontRecord& font, std::string_view caption) {
    return {.format_version = 1, .horizontal_alignment = alignment, .text_colour = ColourWord{0x00000000},
            .word3 = 0, .word4 = 1, .word_wrap = 0, .font = &font, .caption = caption};
}

// Sorted by top, the rows give the screen order; the furthest edges, 104+288=392 across and
// 273+24=297 down, are the minimum client size the tests expect.
constexpr ControlDescription kControls[] = {
    //name              left  top  width height visible disabled tab_stop clicked  settings
    {kBadge,             184,  96,  112,   64,  true,   false,   false,   nullptr, kWhiteKeyed},
    {kBanner,             96,  24,  280,   64,  true,   false,   false,   nullptr, kWhiteKeyed},
    {kSupportLink,       158, 272,  178,   24,  true,   false,   false,   nullptr, kSupportAddress},
    {kSupportLabel,       81, 273,   59,   24,  true,   false,   false,   nullptr,
     label(Alignment::left, shared_fonts::kSongTi16, "客服邮箱:    service@lumivar.example "_gbk)},
    {kCopyrightLabel,     64, 248,  320,   24,  true,   false,   false,   nullptr,
     label(Alignment::right, kArialBold, "Copyright (C) 2026 Lumivar Studio"_gbk)},
    {kRightsHolderLabel, 104, 208,  288,   48,  true,   false,   false,   nullptr,
     label(Alignment::right, kCartoonBold, "版权所有:    星忆学苑"_gbk)},
};

}  // namespace

// These are outer sizes: a 1,1,20,1 frame leaves 462-1-1=460 by 369-20-1=348 of client area, and
// never less than 392 by 297.
constexpr WindowDescription kAboutWindow{
    .title = ""_gbk,
    .left = 50,
    .top = 50,
    .width = 462,
    .height = 369,
    .visible = true,
    .disabled = false,
    .frame_style = FrameStyle::dialog,
    .background_picture_mode = PictureMode::stretched,
    .background_colour = kDefaultColour,
    //      4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23
    .words = {0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    .controls = kControls,
    .created = on_about_window_created,
};

// The backdrop is set on the window itself; the banner and badge are then reached by their control
// names within it.
void on_about_window_created(Runtime& runtime) {
    runtime.set_window_picture(kAboutWindow, media_item(MediaRole::about_backdrop_picture));
    runtime.set_picture_button_picture(kAboutWindow, kBanner, media_item(MediaRole::about_banner_picture));
    runtime.set_picture_button_picture(kAboutWindow, kBadge, media_item(MediaRole::about_badge_picture));
}

}  // namespace viewer
