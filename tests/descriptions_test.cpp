// Invariants of the three window descriptions, and the GBK texts they hold.

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "tests/fixtures.h"
#include "windows/windows.h"
#include "runtime/gbk.h"
#include "runtime/window_frame.h"
#include "runtime/font_request.h"

namespace viewer {
namespace {

using namespace literals;

const WindowDescription* const kWindows[] = {&kStartWindow, &kLessonWindow, &kAboutWindow};

std::string utf8_to_gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t in_left = utf8.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    const std::size_t result = iconv(cd, &in, &in_left, &dst, &dst_left);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) return "<not GBK>";
    out.resize(out.size() - dst_left);
    return out;
}

// A wrong entry in the compile-time table would store a wrong character.
TEST(GbkTable, AgreesWithTheSystemConverter) {
    for (const GbkCode& code : kGbkTable) {
        std::string utf8;
        const char32_t cp = code.code_point;
        utf8 += static_cast<char>(0xE0 | (cp >> 12));
        utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (cp & 0x3F));
        const std::string expected{static_cast<char>(code.lead), static_cast<char>(code.trail)};
        EXPECT_EQ(utf8_to_gbk(utf8), expected) << "U+" << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(Gbk, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(gbk_to_utf8("A\xB9"), "A\xEF\xBF\xBD");
    EXPECT_EQ(gbk_to_utf8("\xB9\xD8\xFF" "B"), "关\xEF\xBF\xBD" "B");
    EXPECT_EQ(gbk_to_utf8(""), "");
    // A lead byte with the one trail GBK leaves out: only the lead is broken.
    EXPECT_EQ(gbk_to_utf8("\x81\x7F"), "\xEF\xBF\xBD\x7F");
}

// Pairs from each region that GBK adds to GB2312: leads 0x81-0xA0 with any
// trail, GB2312's own leads 0xAA-0xFE and the symbol leads 0xA8-0xA9 with
// trails 0x40-0xA0.  A decoder that knew only GB2312 would break every one.
struct GbkOnlyCase {
    std::string_view stored;
    const char* shown;
};
constexpr GbkOnlyCase kGbkOnly[] = {
    {"\x81\x40", "丂"}, {"\x81\xFE", "侢"}, {"\x9D\x80", "潃"}, {"\xA0\xFE", "狛"},
    {"\xAA\x40", "狜"}, {"\xAA\xA0", "獱"}, {"\xCF\x7E", "蟸"}, {"\xFE\x4F", "﨩"},
    {"\xA8\x40", "ˊ"},  {"\xA8\x95", "〞"}, {"\xA9\x40", "〡"}, {"\xA9\x96", "〇"},
};

TEST(Gbk, PairsOutsideGb2312DecodeExactly) {
    for (const GbkOnlyCase& pair : kGbkOnly) {
        EXPECT_EQ(gbk_to_utf8(pair.stored), pair.shown) << pair.shown;
        // Between ASCII bytes, so that a decoder that takes the pair apart shows.
        EXPECT_EQ(gbk_to_utf8("a" + std::string(pair.stored) + "b"), "a" + std::string(pair.shown) + "b");
    }
}

// The texts are stored as GBK and must decode to exactly these.
struct TextCase {
    std::string_view stored;
    const char* shown;
};
const TextCase kTexts[] = {
    {kStartWindow.title, "Lumivar"},
    {kLessonWindow.title, "   ---------------Lumivar 2.0---------------第一课"},
    {kAboutWindow.title, ""},
    {settings_of<ButtonSettings>(kStartWindow, start_controls::kLessonButton).caption, "点击进入学习"},
    {settings_of<ButtonSettings>(kStartWindow, start_controls::kAboutButton).caption, "关于"},
    {settings_of<ButtonSettings>(kLessonWindow, lesson_controls::kLesson5Button).caption, "第5课"},
    {settings_of<ButtonSettings>(kLessonWindow, lesson_controls::kLesson10Button).caption, "第十课"},
};

TEST(Descriptions, TextsDecodeExactly) {
    for (const TextCase& text : kTexts) EXPECT_EQ(gbk_to_utf8(text.stored), text.shown);
    // GBK, not UTF-8: 关于 is four bytes.
    EXPECT_EQ(settings_of<ButtonSettings>(kStartWindow, start_controls::kAboutButton).caption, "\xB9\xD8\xD3\xDA");
}

TEST(Descriptions, LessonTitleHasItsBlanksAndHyphens) {
    const std::string title = gbk_to_utf8(kLessonWindow.title);
    EXPECT_EQ(title, "   " + std::string(15, '-') + "Lumivar 2.0" + std::string(15, '-') + "第一课");
}

// Even the fixed allowance for an unknown frame leaves room for every control.
TEST(Descriptions, EveryControlLiesInsideTheClientAreaLeftByTheFallbackFrame) {
    for (const WindowDescription* window : kWindows) {
        const ClientSize least = minimum_client_size(*window);
        EXPECT_LE(least.width, window->width - kFallbackFrame.left - kFallbackFrame.right);
        EXPECT_LE(least.height, window->height - kFallbackFrame.top - kFallbackFrame.bottom);
        for (const ControlDescription& c : window->controls) {
            SCOPED_TRACE(gbk_to_utf8(c.name));
            EXPECT_GE(c.left, 0);
            EXPECT_GE(c.top, 0);
        }
    }
}

TEST(Descriptions, NamesAreUniqueWithinAWindow) {
    for (const WindowDescription* window : kWindows) {
        std::set<std::string_view> names;
        for (const ControlDescription& c : window->controls)
            EXPECT_TRUE(names.insert(c.name).second) << gbk_to_utf8(c.name);
    }
}

TEST(Descriptions, OnlyButtonsAreTabStops) {
    for (const WindowDescription* window : kWindows)
        for (const ControlDescription& c : window->controls)
            EXPECT_EQ(c.tab_stop, std::holds_alternative<ButtonSettings>(c.settings)) << gbk_to_utf8(c.name);
}

// Leftover bytes after the NUL must never become part of the face.
TEST(Descriptions, FaceNamesEndAtTheirFirstNul) {
    auto font_of = [](std::string_view name) {
        return *settings_of<TransparentLabelSettings>(kAboutWindow, name).font;
    };
    EXPECT_EQ(gbk_to_utf8(face_name(font_of(about_controls::kCopyrightLabel))), "Arial");
    EXPECT_EQ(gbk_to_utf8(face_name(font_of(about_controls::kSupportLabel))), "宋体");
    EXPECT_EQ(gbk_to_utf8(face_name(font_of(about_controls::kRightsHolderLabel))), "方正卡通简体");
    const FontRecord arial = font_of(about_controls::kCopyrightLabel);
    EXPECT_EQ(std::string_view(arial.face_name.data() + 6, 5), "Black");
}

}  // namespace
}  // namespace viewer
