/*
 * Maps a WAVE header's format onto the sound server's sample spec. It accepts only 8-bit unsigned
 * or 16-bit little-endian samples, one or two channels, and rates from 1000 to 192000 Hz.
 */
#include "runtime/pulse/sound_format.h"

namespace viewer {

std::optional<DeviceFormat> device_format(const WaveFormat& wave) {
    DeviceFormat device{};
    switch (wave.bits_per_sample) {
        case 8: device.format = PA_SAMPLE_U8; break;
        case 16: device.format = PA_SAMPLE_S16LE; break;
        default: return std::nullopt;
    }
    if (wave.channels < 1 || wave.channels > 2) return std::nullopt;
    // For example 44100 passes and 500 is refused.
    if (wave.frame_rate < kLowestPlayedRate || wave.frame_rate > kHighestPlayedRate) return std::nullopt;
    device.channels = static_cast<std::uint8_t>(wave.channels);
    device.rate = wave.frame_rate;
    return device;
}

}  // namespace viewer
