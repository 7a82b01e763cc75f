#pragma once

#include <cstdint>

#include "description/gbk_literal.h"

namespace viewer {

// A control's font as the descriptions store it: the face by name, the height
// in pixels, the weight and style flags, and hints that say which face may
// stand in when the named one is missing.
struct FontRecord {
    std::int32_t height;  // < 0: em height in pixels; > 0: cell height; 0: default
    std::int32_t width;
    std::int32_t escapement;
    std::int32_t orientation;
    std::int32_t weight;  // 400 normal, 700 bold
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strike_out;
    std::uint8_t char_set;  // kCharSetGb2312 or kCharSetAnsi
    std::uint8_t out_precision;
    std::uint8_t clip_precision;
    std::uint8_t quality;
    std::uint8_t pitch_and_family;  // low two bits pitch, high four bits family
    FaceNameBytes face_name;        // GBK, ends at the first NUL
};

inline constexpr std::uint8_t kCharSetAnsi = 0;
inline constexpr std::uint8_t kCharSetGb2312 = 134;

}  // namespace viewer
