// libFuzzer entry for the whole path from a WAVE item's bytes to the format
// handed to the sound server: any input must be refused, or give frames that
// lie inside it, and a format that the server library itself calls valid,
// whose frame size cuts the frames into whole frames.

#include <pulse/sample.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/pulse/sound_format.h"
#include "runtime/wave_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::optional<viewer::WaveSound> sound = viewer::read_wave(bytes);
    if (!sound) return 0;
    const std::uint32_t frame = sound->format.bytes_per_frame();
    if (frame == 0 || sound->frames.size() % frame != 0) std::abort();
    const std::uint8_t* first = sound->frames.data();
    if (first < data || first + sound->frames.size() > data + size) std::abort();

    const std::optional<viewer::DeviceFormat> device = viewer::device_format(sound->format);
    if (!device) return 0;
    if (!viewer::server_accepts(*device)) std::abort();
    if (device->rate < viewer::kLowestPlayedRate || device->rate > viewer::kHighestPlayedRate) std::abort();
    if (pa_frame_size(&*device) != frame) std::abort();
    return 0;
}
