/*
 * Parses a RIFF WAVE held in memory by walking its chunks within the RIFF size. It takes exactly
 * one fmt chunk, checked by read_format, and exactly one data chunk, and returns the format with a
 * span over the data chunk's bytes. Every size is checked against the bytes before use, so a
 * malformed or cut-off file gives nullopt rather than a read past the end.
 */
#include "runtime/wave_reader.h"

#include <cstring>
#include <string_view>

namespace viewer {
namespace {

constexpr std::size_t kChunkHeaderSize = 8;
constexpr std::size_t kPcmFormatSize = 16;
constexpr std::uint16_t kPcmFormatTag = 1;
constexpr std::uint32_t kHighestFrameRate = 192000;

// Little-endian: the bytes 0x34 0x12 give 0x1234; callers keep at + 1 inside the span.
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Compares exactly four bytes; each caller has already checked that at + 4 lies inside the span.
bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
    return std::memcmp(bytes.data() + at, tag.data(), 4) == 0;
}

// Reads only the first 16 bytes of the body (tag, channels, rate, byte rate, block align, bits); a
// longer fmt body's extra bytes are ignored.
std::optional<WaveFormat> read_format(std::span<const std::uint8_t> body) {
    if (body.size() < kPcmFormatSize) return std::nullopt;
    const std::uint16_t format_tag = u16(body, 0);
    WaveFormat format{.channels = u16(body, 2), .frame_rate = u32(body, 4), .bits_per_sample = u16(body, 14)};
    const std::uint32_t byte_rate = u32(body, 8);
    const std::uint16_t block_align = u16(body, 12);
    if (format_tag != kPcmFormatTag) return std::nullopt;
    if (format.channels < 1 || format.channels > 2) return std::nullopt;
    if (format.bits_per_sample != 8 && format.bits_per_sample != 16) return std::nullopt;
    if (format.frame_rate < 1 || format.frame_rate > kHighestFrameRate) return std::nullopt;
    // Block align and byte rate must agree with the rest: 2 channels of 16 bits at 44100 give
    // align 4 and byte rate 176400, which at most 192000 times 4 cannot overflow.
    if (block_align != format.bytes_per_frame()) return std::nullopt;
    if (byte_rate != format.frame_rate * block_align) return std::nullopt;
    return format;
}

}  // namespace

std::optional<WaveSound> read_wave(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !tag_is(bytes, 0, "RIFF") || !tag_is(bytes, 8, "WAVE")) return std::nullopt;
    // Bytes after the RIFF chunk are not part of the sound; a RIFF size that
    // runs past the end means a cut-off file.
    const std::uint64_t riff_end = std::uint64_t{u32(bytes, 4)} + kChunkHeaderSize;
    if (riff_end > bytes.size()) return std::nullopt;
    const std::span<const std::uint8_t> riff = bytes.first(static_cast<std::size_t>(riff_end));

    std::optional<WaveFormat> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = 12;
    while (at + kChunkHeaderSize <= riff.size()) {
        const std::uint32_t size = u32(riff, at + 4);
        const std::size_t body_at = at + kChunkHeaderSize;
        // Written as a subtraction, which body_at <= riff.size() keeps from wrapping, so a huge
        // declared size cannot overflow the check.
        if (size > riff.size() - body_at) return std::nullopt;
        const std::span<const std::uint8_t> body = riff.subspan(body_at, size);
        if (tag_is(riff, at, "fmt ")) {
            // Two format or data chunks leave the sound ambiguous.
            if (format) return std::nullopt;
            format = read_format(body);
            if (!format) return std::nullopt;
        } else if (tag_is(riff, at, "data")) {
            if (data) return std::nullopt;
            data = body;
        }
        // Chunks start on even offsets; the pad byte after an odd last chunk may be missing.
        at = body_at + size + (size & 1u);
    }
    // A chunk header cut short by the RIFF end leaves at below the size and is rejected; a missing
    // pad byte leaves at one past it, which is accepted.
    if (at < riff.size()) return std::nullopt;
    if (!format || !data) return std::nullopt;
    // A data chunk must hold whole frames: with 4-byte frames, 10 bytes are rejected.
    if (data->size() % format->bytes_per_frame() != 0) return std::nullopt;
    return WaveSound{*format, *data};
}

}  // namespace viewer
