#pragma once

// Finds where a recording of the sink lies within the sound that the
// program plays.  The two are compared by their loudness envelopes, which
// survive the sound server's resampling and a recording that starts at an
// arbitrary moment, where the samples themselves would not line up.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace viewer::e2e {

// Frames per envelope block: 10 ms at 11025 frames a second.
inline constexpr std::size_t kEnvelopeBlock = 110;

// The interleaved samples of a RIFF WAVE file's data chunk; empty if the
// file has none.
std::vector<std::int16_t> wave_samples(std::span<const std::uint8_t> wave);

// Mean absolute level of each block of kEnvelopeBlock stereo frames.
std::vector<double> envelope(std::span<const std::int16_t> stereo);

struct EnvelopeMatch {
    std::ptrdiff_t offset = -1;  // in blocks, into the whole envelope
    double correlation = 0.0;    // Pearson correlation at that offset
};

// The offset at which `part` correlates best with `whole`.
EnvelopeMatch best_match(std::span<const double> whole, std::span<const double> part);

struct Gap {
    std::size_t at = 0;      // in blocks, into the envelope
    std::size_t length = 0;  // in blocks
};

// Runs of at least `shortest` blocks quieter than `level` that have sound on
// both sides: the dropouts of a recording of a sound that is never silent
// in the middle.  Silence before the first and after the last loud block is
// not counted.
std::vector<Gap> silent_gaps(std::span<const double> envelope, double level, std::size_t shortest);

}  // namespace viewer::e2e
