#pragma once

// Window descriptions keep their texts as GBK bytes, the code page the
// descriptions were written for.  The texts are typed here in UTF-8 so that
// the tables stay readable, and the literal operators below turn them into
// GBK at compile time.  Only the characters in the table are known; any other
// character is a compile error, never a wrong byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace viewer {

struct GbkCode {
    char32_t code_point;
    std::uint8_t lead;
    std::uint8_t trail;
};

// Sorted by code point.
inline constexpr GbkCode kGbkTable[] = {
    {0x4E00, 0xD2, 0xBB},  // 一
    {0x4E03, 0xC6, 0xDF},  // 七
    {0x4E09, 0xC8, 0xFD},  // 三
    {0x4E5D, 0xBE, 0xC5},  // 九
    {0x4E60, 0xCF, 0xB0},  // 习
    {0x4E8C, 0xB6, 0xFE},  // 二
    {0x4E8E, 0xD3, 0xDA},  // 于
    {0x4E94, 0xCE, 0xE5},  // 五
    {0x4F53, 0xCC, 0xE5},  // 体
    {0x5165, 0xC8, 0xEB},  // 入
    {0x516B, 0xB0, 0xCB},  // 八
    {0x516D, 0xC1, 0xF9},  // 六
    {0x5173, 0xB9, 0xD8},  // 关
    {0x51FB, 0xBB, 0xF7},  // 击
    {0x5341, 0xCA, 0xAE},  // 十
    {0x5361, 0xBF, 0xA8},  // 卡
    {0x56DB, 0xCB, 0xC4},  // 四
    {0x56FE, 0xCD, 0xBC},  // 图
    {0x5B66, 0xD1, 0xA7},  // 学
    {0x5B8B, 0xCB, 0xCE},  // 宋
    {0x5BA2, 0xBF, 0xCD},  // 客
    {0x5F62, 0xD0, 0xCE},  // 形
    {0x5FC6, 0xD2, 0xE4},  // 忆
    {0x6240, 0xCB, 0xF9},  // 所
    {0x6309, 0xB0, 0xB4},  // 按
    {0x63A5, 0xBD, 0xD3},  // 接
    {0x65B9, 0xB7, 0xBD},  // 方
    {0x660E, 0xC3, 0xF7},  // 明
    {0x661F, 0xD0, 0xC7},  // 星
    {0x6709, 0xD3, 0xD0},  // 有
    {0x670D, 0xB7, 0xFE},  // 服
    {0x6743, 0xC8, 0xA8},  // 权
    {0x6807, 0xB1, 0xEA},  // 标
    {0x6846, 0xBF, 0xF2},  // 框
    {0x6B63, 0xD5, 0xFD},  // 正
    {0x70B9, 0xB5, 0xE3},  // 点
    {0x7248, 0xB0, 0xE6},  // 版
    {0x7B2C, 0xB5, 0xDA},  // 第
    {0x7B7E, 0xC7, 0xA9},  // 签
    {0x7B80, 0xBC, 0xF2},  // 简
    {0x7BB1, 0xCF, 0xE4},  // 箱
    {0x7EA7, 0xBC, 0xB6},  // 级
    {0x82D1, 0xD4, 0xB7},  // 苑
    {0x8BFE, 0xBF, 0xCE},  // 课
    {0x8D85, 0xB3, 0xAC},  // 超
    {0x8FDB, 0xBD, 0xF8},  // 进
    {0x900F, 0xCD, 0xB8},  // 透
    {0x901A, 0xCD, 0xA8},  // 通
    {0x90AE, 0xD3, 0xCA},  // 邮
    {0x94AE, 0xC5, 0xA5},  // 钮
    {0x94FE, 0xC1, 0xB4},  // 链
};

// A string literal as a template argument; N counts the terminating NUL.
template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&text)[N]) { std::copy_n(text, N, bytes); }
};

template <std::size_t N>
struct GbkBytes {
    std::array<char, N> bytes{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// Converts every byte of the literal but its terminating NUL, so embedded
// NULs (the leftovers in a face name) pass through unchanged.
template <std::size_t N>
consteval GbkBytes<N> to_gbk(const Utf8Literal<N>& text) {
    GbkBytes<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {
        const auto lead = static_cast<unsigned char>(text.bytes[i]);
        if (lead < 0x80) {
            out.bytes[out.size++] = static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xF0) != 0xE0 || i + 3 >= N) throw "only ASCII and three-byte UTF-8 sequences are supported";
        const char32_t code_point = (char32_t(lead & 0x0F) << 12) |
                                    (char32_t(static_cast<unsigned char>(text.bytes[i + 1]) & 0x3F) << 6) |
                                    char32_t(static_cast<unsigned char>(text.bytes[i + 2]) & 0x3F);
        const auto* entry = std::lower_bound(std::begin(kGbkTable), std::end(kGbkTable), code_point,
                                             [](const GbkCode& c, char32_t cp) { return c.code_point < cp; });
        if (entry == std::end(kGbkTable) || entry->code_point != code_point) throw "character missing from kGbkTable";
        out.bytes[out.size++] = static_cast<char>(entry->lead);
        out.bytes[out.size++] = static_cast<char>(entry->trail);
        i += 3;
    }
    return out;
}

template <Utf8Literal Text>
struct GbkStorage {
    static constexpr GbkBytes<sizeof(Text.bytes)> value = to_gbk(Text);
};

// The 32 bytes of a font record's face name: the name, its NUL, whatever
// leftover bytes the literal spells after that NUL, then zeros.
using FaceNameBytes = std::array<char, 32>;

template <Utf8Literal Text>
consteval FaceNameBytes make_face_name() {
    constexpr auto gbk = to_gbk(Text);
    static_assert(gbk.size <= 32, "a face name holds 32 bytes");
    FaceNameBytes out{};
    std::copy_n(gbk.bytes.begin(), gbk.size, out.begin());
    return out;
}

namespace literals {

template <Utf8Literal Text>
constexpr std::string_view operator""_gbk() {
    return GbkStorage<Text>::value.view();
}

template <Utf8Literal Text>
consteval FaceNameBytes operator""_face() {
    return make_face_name<Text>();
}

}  // namespace literals
}  // namespace viewer
