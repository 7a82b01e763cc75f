/*
 * Reads the 16-bit samples of a RIFF WAVE data chunk, reduces interleaved stereo samples to one
 * mean absolute level per block, and compares such envelopes. The path is wave_samples, then
 * envelope, then best_match or silent_gaps on the resulting levels. No state is shared between
 * calls.
 */
#include "tests/e2e/sound_match.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace viewer::e2e {

std::vector<std::int16_t> wave_samples(std::span<const std::uint8_t> wave) {
    auto word = [&](std::size_t at) {
        // Assembles a little-endian 32-bit chunk size from four bytes.
        return static_cast<std::uint32_t>(wave[at] | wave[at + 1] << 8 | wave[at + 2] << 16 | wave[at + 3] << 24);
    };
    auto tag = [&](std::size_t at) { return std::string_view(reinterpret_cast<const char*>(&wave[at]), 4); };
    if (wave.size() < 12 || tag(0) != "RIFF" || tag(8) != "WAVE") return {};
    std::size_t at = 12;
    while (at + 8 <= wave.size()) {
        const std::size_t size = word(at + 4);
        if (tag(at) == "data") {
            // A declared size past the end is cut to the bytes present, and an odd last byte is
            // dropped by the division.
            const std::size_t available = std::min(size, wave.size() - at - 8);
            std::vector<std::int16_t> samples(available / sizeof(std::int16_t));
            std::memcpy(samples.data(), &wave[at + 8], samples.size() * sizeof(std::int16_t));
            return samples;
        }
        // Chunks are padded to even length, so a size of 7 advances 16 bytes.
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<double> envelope(std::span<const std::int16_t> stereo) {
    // Each frame holds two interleaved samples, so a block is 220 samples; a trailing partial
    // block is dropped.
    const std::size_t block_samples = 2 * kEnvelopeBlock;
    std::vector<double> levels;
    for (std::size_t start = 0; start + block_samples <= stereo.size(); start += block_samples) {
        double sum = 0;
        for (std::size_t i = start; i < start + block_samples; ++i) sum += std::abs(stereo[i]);
        levels.push_back(sum / static_cast<double>(block_samples));
    }
    return levels;
}

EnvelopeMatch best_match(std::span<const double> whole, std::span<const double> part) {
    const std::size_t n = part.size();
    EnvelopeMatch best;
    // Fewer than two blocks, or a flat part, leaves offset -1 and correlation 0.
    if (n < 2 || whole.size() < n) return best;
    double part_mean = 0;
    for (double v : part) part_mean += v;
    part_mean /= static_cast<double>(n);
    double part_var = 0;
    for (double v : part) part_var += (v - part_mean) * (v - part_mean);
    if (part_var <= 0) return best;

    // Running sums give each window's mean and spread without a second pass.
    std::vector<double> sum(whole.size() + 1, 0.0), sum_sq(whole.size() + 1, 0.0);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        sum[i + 1] = sum[i] + whole[i];
        sum_sq[i + 1] = sum_sq[i] + whole[i] * whole[i];
    }
    for (std::size_t offset = 0; offset + n <= whole.size(); ++offset) {
        const double mean = (sum[offset + n] - sum[offset]) / static_cast<double>(n);
        // This is the window's sum of squared deviations, on the same scale as part_var, so the
        // quotient below is Pearson correlation.
        const double var = (sum_sq[offset + n] - sum_sq[offset]) - static_cast<double>(n) * mean * mean;
        if (var <= 1e-9) continue;
        double cross = 0;
        for (std::size_t i = 0; i < n; ++i) cross += (whole[offset + i] - mean) * (part[i] - part_mean);
        const double correlation = cross / std::sqrt(var * part_var);
        // Strict comparison keeps the earliest offset on ties, and only correlations above zero
        // are ever recorded.
        if (correlation > best.correlation) best = {static_cast<std::ptrdiff_t>(offset), correlation};
    }
    return best;
}

std::vector<Gap> silent_gaps(std::span<const double> envelope, double level, std::size_t shortest) {
    std::vector<Gap> gaps;
    bool heard = false;
    std::size_t quiet = 0;  // quiet blocks since the last loud one
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        if (envelope[i] < level) {
            if (heard) ++quiet;
            continue;
        }
        // Loud at block 2, quiet 3 to 5, loud at 6, with shortest 3, gives {3, 3}; quiet blocks at
        // the end never reach this line.
        if (quiet >= shortest) gaps.push_back({i - quiet, quiet});
        quiet = 0;
        heard = true;
    }
    return gaps;
}

}  // namespace viewer::e2e
