// libFuzzer entry for the RIFF WAVE reader: any input must be refused or give
// frames that lie inside it and are a whole number of frames long.

#include <cstdint>
#include <cstdlib>

#include "runtime/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<viewer::WaveSound> sound = viewer::read_wave(bytes);
    if (!sound) return 0;
    const std::uint32_t frame = sound->format.bytes_per_frame();
    if (frame == 0 || sound->frames.size() % frame != 0) std::abort();
    const std::uint8_t* first = sound->frames.data();
    if (first < data || first + sound->frames.size() > data + size) std::abort();
    return 0;
}
