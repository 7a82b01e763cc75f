#pragma once

// A RIFF WAVE reader for sounds held in memory.  It accepts plain PCM only,
// 8 or 16 bits, one or two channels, and hands back the sample frames in
// place: the sound output plays them straight from the media item.

#include <cstdint>
#include <optional>
#include <span>

namespace viewer {

struct WaveFormat {
    std::uint16_t channels = 0;
    std::uint32_t frame_rate = 0;
    std::uint16_t bits_per_sample = 0;

    std::uint32_t bytes_per_frame() const { return channels * bits_per_sample / 8u; }
};

struct WaveSound {
    WaveFormat format;
    // Points into the bytes given to read_wave(); its length is a whole number of frames.
    std::span<const std::uint8_t> frames;

    double seconds() const {
        return static_cast<double>(frames.size()) / format.bytes_per_frame() / format.frame_rate;
    }
};

// Anything malformed or outside the accepted formats gives std::nullopt.
std::optional<WaveSound> read_wave(std::span<const std::uint8_t> bytes);

}  // namespace viewer
