/*
 * Maps a WAVE format onto a PulseAudio sample spec: 8-bit unsigned or 16-bit little-endian signed,
 * mono or stereo, within the played rate range. Any other format gives nothing.
 */
#include "runtime/sound_format.h"

namespace viewer {

std::optional<pa_sample_spec> device_format(const WaveFormat& wave) {
    pa_sample_spec spec{};
    switch (wave.bits_per_sample) {
        case 8: spec.format = PA_SAMPLE_U8; break;
        case 16: spec.format = PA_SAMPLE_S16LE; break;
        default: return std::nullopt;
    }
    if (wave.channels < 1 || wave.channels > 2) return std::nullopt;
    if (wave.frame_rate < kLowestPlayedRate || wave.frame_rate > kHighestPlayedRate) return std::nullopt;
    spec.channels = static_cast<std::uint8_t>(wave.channels);
    spec.rate = wave.frame_rate;
    return spec;
}

}  // namespace viewer
