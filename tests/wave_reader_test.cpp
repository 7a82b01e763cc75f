// The RIFF WAVE reader on hand-made headers, on the introductory sound and
// on damaged copies of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "resources/media.h"
#include "runtime/wave_reader.h"

namespace viewer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low byte first, as RIFF stores its numbers; only the low 16 bits of value reach the
// output, since each byte is cut by the uint8_t cast.
void put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Little-endian in four bytes: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Copies exactly four characters and no terminator, so every tag passed in must have at least
// four.
void put_tag(Bytes& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// The defaults describe consistent 16-bit stereo PCM: block_align 4 is channels times bits over 8,
// and byte_rate 44100 is rate times block_align. The cases that change one field adjust the
// dependent ones too, so only the named fault remains.
struct Fmt {
    std::uint32_t tag = 1, channels = 2, rate = 11025, byte_rate = 44100, block_align = 4, bits = 16;
    std::uint32_t extra = 0;

    // Yields the 16-byte fmt body, followed by extra zero bytes when a longer fmt chunk is wanted
    // (extra 2 gives 18).
    Bytes body() const {
        Bytes out;
        put16(out, tag);
        put16(out, channels);
        put32(out, rate);
        put32(out, byte_rate);
        put16(out, block_align);
        put16(out, bits);
        out.resize(out.size() + extra);
        return out;
    }
};

struct Chunk {
    const char* tag;
    Bytes body;
    // Stands in for the body's length in the chunk header when set.
    std::int64_t declared = -1;
};

// A nonzero repeating pattern (i * 7 + 1, wrapping at 256), so the sample bytes are not all zero.
Bytes samples(std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return out;
}

// Lays out the form tag, then each chunk as tag, 4-byte length and body, with a zero pad byte
// after an odd body. A chunk's declared length replaces only the header value, never the bytes
// written. riff_size_change moves the outer size away from the true one.
Bytes riff(const std::vector<Chunk>& chunks, const char* riff_tag = "RIFF", const char* form = "WAVE",
           std::int64_t riff_size_change = 0) {
    Bytes body;
    put_tag(body, form);
    for (const Chunk& chunk : chunks) {
        put_tag(body, chunk.tag);
        // The pad byte is not counted in the chunk's length, only in the outer size.
        put32(body, static_cast<std::uint32_t>(chunk.declared >= 0 ? chunk.declared : chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        if (chunk.body.size() % 2 == 1) body.push_back(0);
    }
    Bytes out;
    put_tag(out, riff_tag);
    // The outer size excludes the 8-byte RIFF header. For plain(Fmt{}): 4 + (8 + 16) + (8 + 16) =
    // 52, in a 60-byte buffer.
    put32(out, static_cast<std::uint32_t>(static_cast<std::int64_t>(body.size()) + riff_size_change));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Starts from the consistent defaults and applies one edit.
Fmt with(auto change) {
    Fmt fmt;
    change(fmt);
    return fmt;
}

// 16 data bytes are four whole 4-byte frames under the default format.
Bytes plain(const Fmt& fmt, std::size_t data_bytes = 16) {
    return riff({{"fmt ", fmt.body()}, {"data", samples(data_bytes)}});
}

// Keeps the first length bytes: 12 keeps the RIFF tag, size and form and nothing more; 11 stops
// inside the form.
Bytes cut(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    return bytes;
}

struct Malformed {
    const char* name;
    Bytes bytes;
};

// Each of these must be refused: playing any of them would read a wrong
// format or past the sound's end.
const std::vector<Malformed>& malformed_cases() {
    // Built once on first use and shared by every later call.
    static const std::vector<Malformed> cases = {
        {"empty", {}},
        {"header cut before the form", cut(plain(Fmt{}), 11)},
        {"header only", cut(plain(Fmt{}), 12)},
        {"wrong outer tag", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}}, "RIFX")},
        {"wrong form", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}}, "RIFF", "AVI ")},
        {"RIFF size past the end", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}}, "RIFF", "WAVE", 2)},
        {"RIFF size ending inside data",
         riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}}, "RIFF", "WAVE", -4)},
        {"data size past the end", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16), 20}})},
        {"data size near 4 GiB", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16), 0xFFFFFFF0}})},
        {"fmt size past the end", riff({{"fmt ", Fmt{}.body(), 4000}, {"data", samples(16)}})},
        {"fmt shorter than 16 bytes", riff({{"fmt ", Bytes(14, 1)}, {"data", samples(16)}})},
        {"missing fmt", riff({{"data", samples(16)}})},
        {"missing data", riff({{"fmt ", Fmt{}.body()}})},
        {"two fmt chunks", riff({{"fmt ", Fmt{}.body()}, {"fmt ", Fmt{}.body()}, {"data", samples(16)}})},
        {"two data chunks", riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}, {"data", samples(16)}})},
        {"loose bytes after the last chunk", [] {
             // The outer size grows by 3 to claim the 3 added bytes, which are too few for an
             // 8-byte chunk header. "bytes after the RIFF chunk" below adds bytes without
             // enlarging the size and is accepted.
             Bytes bytes = riff({{"fmt ", Fmt{}.body()}, {"data", samples(16)}}, "RIFF", "WAVE", 3);
             bytes.insert(bytes.end(), {1, 2, 3});
             return bytes;
         }()},
        {"float format tag", plain(with([](Fmt& f) { f.tag = 3; }))},
        {"extensible format tag", plain(with([](Fmt& f) { f.tag = 0xFFFE; }))},
        {"zero channels", plain(with([](Fmt& f) { f.channels = 0; f.block_align = 0; f.byte_rate = 0; }))},
        {"three channels",
         plain(with([](Fmt& f) { f.channels = 3; f.block_align = 6; f.byte_rate = 66150; }), 18)},
        {"24 bits", plain(with([](Fmt& f) { f.bits = 24; f.block_align = 6; f.byte_rate = 66150; }), 18)},
        {"12 bits", plain(with([](Fmt& f) { f.bits = 12; f.block_align = 3; f.byte_rate = 33075; }), 18)},
        {"odd block align", plain(with([](Fmt& f) { f.block_align = 3; f.byte_rate = 33075; }), 18)},
        {"block align too large", plain(with([](Fmt& f) { f.block_align = 8; f.byte_rate = 88200; }))},
        {"byte rate not rate times block align", plain(with([](Fmt& f) { f.byte_rate = 44101; }))},
        {"zero rate", plain(with([](Fmt& f) { f.rate = 0; f.byte_rate = 0; }))},
        {"rate above 192 kHz", plain(with([](Fmt& f) { f.rate = 192001; f.byte_rate = 768004; }))},
        {"data not a whole number of frames", plain(Fmt{}, 18)},
    };
    return cases;
}

TEST(WaveReader, RefusesMalformedHeaders) {
    for (const Malformed& c : malformed_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read_wave(c.bytes).has_value());
    }
}

// data_at is the offset of the first sample byte from the buffer's start, compared as a pointer
// below.
struct Accepted {
    const char* name;
    Bytes bytes;
    WaveFormat format;
    std::size_t data_at;
    std::size_t data_size;
};

// Forms that real files take: a longer fmt, chunks to skip, padding after an
// odd chunk (or none after the last one), and data before fmt.
const std::vector<Accepted>& accepted_cases() {
    // Offsets: 12-byte RIFF header, plus 8 + 16 for fmt, plus 8 gives 44; an 18-byte fmt gives 46;
    // a 5-byte LIST with its pad adds 8 + 5 + 1 for 58; data first gives 12 + 8 = 20.
    static const std::vector<Accepted> cases = {
        {"plain 16-bit stereo", plain(Fmt{}), {2, 11025, 16}, 44, 16},
        {"8-bit mono with an 18-byte fmt",
         riff({{"fmt ", with([](Fmt& f) { f.channels = 1; f.bits = 8; f.block_align = 1; f.byte_rate = 11025;
                                          f.extra = 2; }).body()},
               {"data", samples(5)}}),
         {1, 11025, 8}, 46, 5},
        {"odd chunk with its pad byte before data",
         riff({{"fmt ", Fmt{}.body()}, {"LIST", samples(5)}, {"data", samples(8)}}), {2, 11025, 16}, 58, 8},
        {"odd data chunk at the end without its pad byte", [] {
             // riff appends a pad byte after the 3 samples; the -1 takes it out of the outer size,
             // and pop_back removes it from the buffer.
             Bytes bytes = riff({{"fmt ", with([](Fmt& f) { f.channels = 1; f.bits = 8; f.block_align = 1;
                                                             f.byte_rate = 11025; }).body()},
                                 {"data", samples(3)}},
                                "RIFF", "WAVE", -1);
             bytes.pop_back();
             return bytes;
         }(),
         {1, 11025, 8}, 44, 3},
        {"data before fmt", riff({{"data", samples(8)}, {"fmt ", Fmt{}.body()}}), {2, 11025, 16}, 20, 8},
        {"bytes after the RIFF chunk", [] {
             // The four bytes lie beyond the outer size, so the chunk walk never reaches them.
             Bytes bytes = plain(Fmt{});
             bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});
             return bytes;
         }(),
         {2, 11025, 16}, 44, 16},
    };
    return cases;
}

TEST(WaveReader, ReadsWellFormedHeadersAndPointsIntoTheBytes) {
    for (const Accepted& c : accepted_cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<WaveSound> sound = read_wave(c.bytes);
        ASSERT_TRUE(sound.has_value());
        EXPECT_EQ(sound->format.channels, c.format.channels);
        EXPECT_EQ(sound->format.frame_rate, c.format.frame_rate);
        EXPECT_EQ(sound->format.bits_per_sample, c.format.bits_per_sample);
        // Equal pointers show the frames are a view into the input bytes, not a copy.
        EXPECT_EQ(sound->frames.data(), c.bytes.data() + c.data_at);
        EXPECT_EQ(sound->frames.size(), c.data_size);
    }
}

TEST(WaveReader, ReadsTheIntroductorySoundInPlace) {
    const std::span<const std::uint8_t> item = media_item(MediaRole::intro_sound);
    const std::optional<WaveSound> sound = read_wave(item);
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->format.channels, 2);
    EXPECT_EQ(sound->format.frame_rate, 11025u);
    EXPECT_EQ(sound->format.bits_per_sample, 16);
    // "fmt " then "data", which ends the item.
    EXPECT_EQ(sound->frames.data(), item.data() + 44);
    EXPECT_EQ(sound->frames.size(), item.size() - 44);
    EXPECT_NEAR(sound->seconds(), 180.5, 0.5);
}

// A refusal passes; an accepted result must stay inside the buffer and hold whole frames. The
// ASSERT keeps the modulo below from dividing by zero.
void expect_inside(const std::optional<WaveSound>& sound, const Bytes& bytes) {
    if (!sound) return;
    ASSERT_GT(sound->format.bytes_per_frame(), 0u);
    EXPECT_GE(sound->frames.data(), bytes.data());
    EXPECT_LE(sound->frames.data() + sound->frames.size(), bytes.data() + bytes.size());
    EXPECT_EQ(sound->frames.size() % sound->format.bytes_per_frame(), 0u);
}

// Damaged copies of the real sound, each in a buffer of its own size so that
// AddressSanitizer sees any read past its end.
TEST(WaveReader, DamagedCopiesOfTheSoundAreRefusedOrStayInside) {
    const std::span<const std::uint8_t> item = media_item(MediaRole::intro_sound);
    // The bit flips and zeroed ranges below work on the first 64 bytes, which must all exist.
    ASSERT_GT(item.size(), 64u);

    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 64; ++n) lengths.push_back(n);
    for (std::size_t n = 65; n < item.size(); n += item.size() / 97) lengths.push_back(n);
    // The last two lengths remove only the end of the data.
    lengths.push_back(item.size() - 2);
    lengths.push_back(item.size() - 1);
    for (const std::size_t n : lengths) {
        SCOPED_TRACE("cut to " + std::to_string(n) + " bytes");
        // A vector of exactly n bytes, so a read past the cut falls outside the allocation.
        const Bytes shortened(item.begin(), item.begin() + static_cast<std::ptrdiff_t>(n));
        // A cut always leaves the RIFF or data size pointing past the end.
        EXPECT_FALSE(read_wave(shortened).has_value());
    }

    Bytes copy(item.begin(), item.end());
    // One bit at a time across the first 64 bytes, covering the header, the fmt chunk and the data
    // chunk's start; each flip is undone before the next, so every read sees a single damaged bit.
    for (std::size_t bit = 0; bit < 64 * 8; ++bit) {
        SCOPED_TRACE("bit " + std::to_string(bit) + " flipped");
        copy[bit / 8] ^= static_cast<std::uint8_t>(1u << bit % 8);
        expect_inside(read_wave(copy), copy);
        copy[bit / 8] ^= static_cast<std::uint8_t>(1u << bit % 8);
    }

    // A fixed seed gives the same rounds on every run, so a failure reproduces.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        const std::size_t at = random() % 64;
        // Between 1 and 16 bytes, clamped to stay within the first 64: at 60 with a draw of 16
        // only 4 bytes are zeroed.
        const std::size_t length = std::min<std::size_t>(1 + random() % 16, 64 - at);
        SCOPED_TRACE("zeroed from " + std::to_string(at) + ", " + std::to_string(length) + " bytes");
        std::memset(copy.data() + at, 0, length);
        expect_inside(read_wave(copy), copy);
        // Restores the zeroed bytes from the item, so each round damages an otherwise intact copy.
        std::memcpy(copy.data() + at, item.data() + at, length);
    }
}

}  // namespace
}  // namespace viewer
