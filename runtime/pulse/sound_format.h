#pragma once

// The sample format that the sound server is handed for a sound read from a
// WAVE item.  Kept apart from the output itself so that every format the
// reader lets through can be checked against what the output accepts.

#include <pulse/sample.h>

#include <optional>

#include "runtime/wave_reader.h"

namespace viewer {

// Rates the output plays.  The server takes any rate from 1 Hz, but below
// about a thousand its buffers shrink to a few frames and no real recording
// uses such a rate; the top is the highest rate every server version takes.
inline constexpr std::uint32_t kLowestPlayedRate = 1000;
inline constexpr std::uint32_t kHighestPlayedRate = 192000;

// A stream's sample format, in the server library's own type.
using DeviceFormat = pa_sample_spec;

// The server library's own check that it can play a format.
inline bool server_accepts(const DeviceFormat& format) {
    return pa_sample_spec_valid(&format) != 0;
}

// The stream's sample format, or std::nullopt for a format that the output
// refuses: the sound is then not played at all.
std::optional<DeviceFormat> device_format(const WaveFormat& wave);

}  // namespace viewer
