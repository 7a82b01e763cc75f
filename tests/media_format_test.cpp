/*
 * Checks each linked media item against byte layouts fixed in tables of expected values.
 * Bounds-checked readers (read_be, read_le, starts_with) sit under walkers for JPEG segments, the
 * TIFF structure inside Exif, and GIF blocks; each walker returns a plain struct, and the tests
 * compare its fields with a case row. WAVE and icon headers are read at fixed offsets with no
 * walker. The walkers never throw and never read past an item: when they meet a fault they stop
 * and leave a completeness flag false or a field at its default.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/media.h"

// Walks the media items as they are linked into the program and compares their marker segments,
// blocks and chunks with what the picture decoder and the sound output are built to handle.
// Decoding pixels is left to the decoder's own tests.

namespace viewer {
namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const std::uint8_t>;

// Reads past the end give zero, so a short or corrupt item fails the comparisons that follow
// instead of reading memory that is not its own.
std::uint32_t read_be(Bytes b, std::size_t pos, std::size_t n) {
    // The test is written as n > size - pos, not pos + n > size, so it cannot wrap; pos <= size is
    // checked first, which keeps the subtraction from going below zero.
    if (pos > b.size() || n > b.size() - pos) {
        return 0;
    }
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The first byte ends up most significant: 0x05 0xA0 gives 0x05A0, which is 1440.
        v = (v << 8) | b[pos + i];
    }
    return v;
}

std::uint32_t read_le(Bytes b, std::size_t pos, std::size_t n) {
    if (pos > b.size() || n > b.size() - pos) {
        return 0;
    }
    std::uint32_t v = 0;
    // Walks from the last byte down, so the last byte ends up most significant: 0x11 0x2B gives
    // 0x2B11, which is 11025.
    for (std::size_t i = n; i > 0; --i) {
        v = (v << 8) | b[pos + i - 1];
    }
    return v;
}

bool starts_with(Bytes b, std::string_view prefix, std::size_t pos = 0) {
    if (pos > b.size() || prefix.size() > b.size() - pos) {
        return false;
    }
    // The sv literals keep their embedded NULs, so "JFIF\0"sv checks five bytes, the terminator
    // included.
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (b[pos + i] != static_cast<std::uint8_t>(prefix[i])) {
            return false;
        }
    }
    return true;
}

// ---- JPEG ----

struct Segment {
    std::uint8_t marker;
    Bytes payload;
};

struct JpegWalk {
    std::vector<Segment> segments;  // every segment up to and including SOS
    Bytes scan;                     // entropy-coded data with its restart markers
    bool complete = false;          // SOI first, EOI the last two bytes, every length consistent
};

// After SOI, each segment is FF, a marker byte and a big-endian length that counts its own two
// bytes. The payload is the length minus 2 bytes that follow. The walk stops at a byte other than
// FF, at a bad length, or after SOS, so a failed walk keeps the segments read so far with complete
// false.
JpegWalk walk_jpeg(Bytes b) {
    JpegWalk walk;
    if (!starts_with(b, "\xFF\xD8"sv)) {
        return walk;
    }
    std::size_t pos = 2;
    while (pos + 4 <= b.size() && b[pos] == 0xFF) {
        const std::uint8_t marker = b[pos + 1];
        const std::size_t length = read_be(b, pos + 2, 2);
        // pos + 4 <= size keeps size - pos - 2 from wrapping. A length below 2 could not even hold
        // itself.
        if (length < 2 || length > b.size() - pos - 2) {
            return walk;
        }
        walk.segments.push_back({marker, b.subspan(pos + 4, length - 2)});
        // For example, a DRI segment with length 4 moves pos on 6 bytes: 2 for FF and the marker,
        // 4 for the length and the interval.
        pos += 2 + length;
        if (marker == 0xDA) {
            // The scan runs to the first marker that is neither a stuffed zero nor a restart.
            std::size_t end = pos;
            // FF 00 (a stuffed byte) and FF D0 to FF D7 (restarts) stay inside the scan, while FF
            // D9 or any other marker ends it. With no such marker, end stops at the last byte and
            // the walk is incomplete.
            while (end + 1 < b.size() &&
                   !(b[end] == 0xFF && b[end + 1] != 0x00 && (b[end + 1] < 0xD0 || b[end + 1] > 0xD7))) {
                ++end;
            }
            walk.scan = b.subspan(pos, end - pos);
            // Complete only when the marker that ended the scan is EOI and it is the item's final
            // two bytes, so any byte after EOI fails it.
            walk.complete = end + 2 == b.size() && b[end] == 0xFF && b[end + 1] == 0xD9;
            return walk;
        }
    }
    return walk;
}

// APPn segments are named by the signature at the start of their payload, falling back to the
// generic APPn name. An unlisted marker gives "marker" and its value in decimal, which no case row
// expects.
std::string segment_name(const Segment& s) {
    switch (s.marker) {
    case 0xE0:
        return starts_with(s.payload, "JFIF\0"sv) ? "JFIF" : "APP0";
    case 0xE1:
        if (starts_with(s.payload, "Exif\0\0"sv)) {
            return "Exif";
        }
        return starts_with(s.payload, "http://ns.adobe.com/xap/1.0/\0"sv) ? "XMP" : "APP1";
    case 0xE2:
        return starts_with(s.payload, "ICC_PROFILE\0"sv) ? "ICC" : "APP2";
    case 0xED:
        // Adjacent literals join before the suffix applies, so this compares 18 bytes: "Photoshop
        // 3.0", a NUL, then "8BIM".
        return starts_with(s.payload, "Photoshop 3.0\0" "8BIM"sv) ? "IRB" : "APP13";
    case 0xEE:
        return starts_with(s.payload, "Adobe"sv) ? "Adobe" : "APP14";
    case 0xDB:
        return "DQT";
    case 0xC0:
        return "SOF0";
    case 0xDD:
        return "DRI";
    case 0xC4:
        return "DHT";
    case 0xDA:
        return "SOS";
    default:
        return "marker " + std::to_string(s.marker);
    }
}

// Returns the first segment with that name. The pointer points into walk.segments and lives only
// as long as the walk.
const Segment* find_segment(const JpegWalk& walk, std::string_view name) {
    for (const Segment& s : walk.segments) {
        if (segment_name(s) == name) {
            return &s;
        }
    }
    return nullptr;
}

struct Component {
    std::uint8_t id;
    std::uint8_t sampling;  // horizontal in the high nibble, vertical in the low
    std::uint8_t table;
    bool operator==(const Component&) const = default;
};

struct Frame {
    std::uint8_t precision = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Component> components;
};

// SOF0 stores the height before the width, then a component count and 3 bytes per component. With
// no SOF0 every field stays zero. With a count that disagrees with the length, the sizes are kept
// but the component list stays empty.
Frame read_frame(const JpegWalk& walk) {
    Frame frame;
    const Segment* sof = find_segment(walk, "SOF0");
    if (sof == nullptr) {
        return frame;
    }
    const Bytes p = sof->payload;
    frame.precision = static_cast<std::uint8_t>(read_be(p, 0, 1));
    frame.height = read_be(p, 1, 2);
    frame.width = read_be(p, 3, 2);
    const std::size_t count = read_be(p, 5, 1);
    // Three components need 6 + 9 = 15 bytes of payload.
    if (p.size() != 6 + 3 * count) {
        return frame;
    }
    for (std::size_t i = 0; i < count; ++i) {
        frame.components.push_back({p[6 + 3 * i], p[7 + 3 * i], p[8 + 3 * i]});
    }
    return frame;
}

// (precision, id) of every quantisation table, in stored order, or empty if a segment's length
// does not hold whole tables.
std::vector<std::pair<int, int>> quantisation_tables(const JpegWalk& walk) {
    // Each table is one byte holding the precision and id nibbles, then 64 entries of one byte or
    // of two bytes. Two 8-bit tables in one DQT take 2 × 65 = 130 bytes, and the same pair in two
    // DQT segments gives the same list. Any precision other than 0 is taken as 16-bit.
    std::vector<std::pair<int, int>> tables;
    for (const Segment& s : walk.segments) {
        if (s.marker != 0xDB) {
            continue;
        }
        std::size_t pos = 0;
        while (pos < s.payload.size()) {
            const int precision = s.payload[pos] >> 4;
            tables.emplace_back(precision, s.payload[pos] & 0x0F);
            pos += 1 + (precision == 0 ? 64 : 128);
        }
        // A length that cuts a table short leaves pos past the end, and the whole result is
        // emptied.
        if (pos != s.payload.size()) {
            return {};
        }
    }
    return tables;
}

// (class, id) of every Huffman table, with class 0 for DC and 1 for AC, or empty if a segment's
// length does not match the code counts it holds.
std::vector<std::pair<int, int>> huffman_tables(const JpegWalk& walk) {
    // Each table is a class and id byte, 16 code counts, then as many symbol bytes as the counts
    // add up to. A DC table with 12 symbols takes 17 + 12 = 29 bytes. Fewer than 17 leftover bytes
    // end the loop with pos short of the end, which also empties the result.
    std::vector<std::pair<int, int>> tables;
    for (const Segment& s : walk.segments) {
        if (s.marker != 0xC4) {
            continue;
        }
        std::size_t pos = 0;
        while (pos + 17 <= s.payload.size()) {
            tables.emplace_back(s.payload[pos] >> 4, s.payload[pos] & 0x0F);
            std::size_t symbols = 0;
            for (std::size_t i = 1; i <= 16; ++i) {
                symbols += s.payload[pos + i];
            }
            pos += 17 + symbols;
        }
        if (pos != s.payload.size()) {
            return {};
        }
    }
    return tables;
}

struct Restarts {
    int count = 0;
    bool in_sequence = true;  // RST0 to RST7, then round again
};

// The nth restart found must be RST(n mod 8), so the ninth (count 8) must be D0 again. Once
// in_sequence is false it stays false. A stuffed FF 00 never counts, since 00 lies outside D0 to
// D7.
Restarts restart_markers(Bytes scan) {
    Restarts r;
    for (std::size_t i = 0; i + 1 < scan.size(); ++i) {
        if (scan[i] == 0xFF && scan[i + 1] >= 0xD0 && scan[i + 1] <= 0xD7) {
            r.in_sequence = r.in_sequence && scan[i + 1] == 0xD0 + r.count % 8;
            ++r.count;
        }
    }
    return r;
}

// The TIFF structure inside an Exif segment, in either byte order.
class Tiff {
public:
    // The byte order comes from the first four bytes. Anything other than the little-endian
    // signature is read big-endian, and valid() then demands the big-endian one.
    explicit Tiff(Bytes b) : b_(b), little_(starts_with(b, "II*\0"sv)) {}

    bool valid() const { return little_ || starts_with(b_, "MM\0*"sv); }
    // Offsets in this class count from the start of the TIFF header, not from the start of the
    // JPEG.
    std::uint32_t first_ifd() const { return u32(4); }

    // An IFD is a 2-byte entry count followed by 12-byte entries holding tag, type, count and
    // value field. The first entry with the wanted tag decides the result: SHORT (3) or LONG (4)
    // gives the value stored at entry + 8, and any other type gives nullopt. Entries past the end
    // read as tag 0 and never match.
    std::optional<std::uint32_t> tag(std::uint32_t ifd, std::uint16_t wanted) const {
        const std::uint32_t count = u16(ifd);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Widened to size_t so that 12 × count plus the offset cannot overflow 32 bits.
            const std::size_t entry = ifd + 2 + 12 * std::size_t{i};
            if (u16(entry) != wanted) {
                continue;
            }
            switch (u16(entry + 2)) {
            case 3:
                // A SHORT sits in the first two bytes of the value field in either byte order, so
                // it is read from entry + 8 as well.
                return u16(entry + 8);
            case 4:
                return u32(entry + 8);
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The word just after the last entry links to the next IFD; zero means there is none.
    std::uint32_t next_ifd(std::uint32_t ifd) const { return u32(ifd + 2 + 12 * std::size_t{u16(ifd)}); }

    // Out of range gives an empty span, which walk_jpeg then rejects at SOI.
    Bytes bytes(std::uint32_t offset, std::uint32_t length) const {
        if (offset > b_.size() || length > b_.size() - offset) {
            return {};
        }
        return b_.subspan(offset, length);
    }

private:
    std::uint32_t u16(std::size_t pos) const { return little_ ? read_le(b_, pos, 2) : read_be(b_, pos, 2); }
    std::uint32_t u32(std::size_t pos) const { return little_ ? read_le(b_, pos, 4) : read_be(b_, pos, 4); }

    Bytes b_;
    bool little_;
};

struct ExifFacts {
    std::uint32_t ifd0_width = 0;
    std::uint32_t ifd0_height = 0;
    std::uint32_t orientation = 0;
    std::uint32_t pixel_x = 0;
    std::uint32_t pixel_y = 0;
    std::uint32_t thumbnail_width = 0;
    std::uint32_t thumbnail_height = 0;
};

// find_segment("Exif") guarantees the 6-byte signature is there, so subspan(6) starts at the TIFF
// header. The tags read are ImageWidth, ImageLength and Orientation from IFD0, PixelX and PixelY
// from the Exif IFD, and the thumbnail's offset and length from IFD1. Any of them missing stays 0.
ExifFacts read_exif(const JpegWalk& walk) {
    ExifFacts facts;
    const Segment* app1 = find_segment(walk, "Exif");
    if (app1 == nullptr) {
        return facts;
    }
    const Tiff tiff(app1->payload.subspan(6));
    if (!tiff.valid()) {
        return facts;
    }
    const std::uint32_t ifd0 = tiff.first_ifd();
    facts.ifd0_width = tiff.tag(ifd0, 0x0100).value_or(0);
    facts.ifd0_height = tiff.tag(ifd0, 0x0101).value_or(0);
    facts.orientation = tiff.tag(ifd0, 0x0112).value_or(0);
    if (const auto exif_ifd = tiff.tag(ifd0, 0x8769)) {
        facts.pixel_x = tiff.tag(*exif_ifd, 0xA002).value_or(0);
        facts.pixel_y = tiff.tag(*exif_ifd, 0xA003).value_or(0);
    }
    if (const std::uint32_t ifd1 = tiff.next_ifd(ifd0); ifd1 != 0) {
        const std::uint32_t offset = tiff.tag(ifd1, 0x0201).value_or(0);
        // The thumbnail's sizes count only if its bytes walk as a complete JPEG of their own; a
        // bad offset or length leaves them 0.
        const JpegWalk thumb = walk_jpeg(tiff.bytes(offset, tiff.tag(ifd1, 0x0202).value_or(0)));
        if (thumb.complete) {
            const Frame frame = read_frame(thumb);
            facts.thumbnail_width = frame.width;
            facts.thumbnail_height = frame.height;
        }
    }
    return facts;
}

struct JpegCase {
    const char* name;
    MediaRole role;
    std::uint32_t width;
    std::uint32_t height;
    // The Y component's sampling byte: 0x11 with chroma also at 0x11 is 4:4:4, and 0x22 is 4:2:0.
    std::uint8_t luma_sampling;
    std::vector<std::string> segments;
    std::uint32_t restart_interval;  // 0: no DRI segment
    int restart_markers;
    std::uint32_t exif_ifd0_width;
    std::uint32_t exif_ifd0_height;
    std::uint32_t exif_pixel_x;
    std::uint32_t exif_pixel_y;
    std::uint32_t thumbnail_width;   // 0: no thumbnail
    std::uint32_t thumbnail_height;
};

// A picture re-encoded with an encoder's defaults (JFIF added, tables split or merged, restart
// interval lost, subsampling changed) or with its metadata rewritten fails one of these rows.
const JpegCase jpeg_cases[] = {
    {"start screen", MediaRole::start_screen_picture, 1440, 900, 0x11,
     {"Exif", "IRB", "XMP", "Adobe", "DQT", "SOF0", "DRI", "DHT", "SOS"}, 180, 112,
     1440, 900, 1440, 900, 160, 100},
    {"lesson page", MediaRole::lesson_page_picture, 1440, 1077, 0x11,
     {"Exif", "IRB", "XMP", "Adobe", "DQT", "SOF0", "DRI", "DHT", "SOS"}, 180, 134,
     1440, 900, 1440, 1077, 160, 120},
    {"About backdrop", MediaRole::about_backdrop_picture, 1000, 750, 0x22,
     {"JFIF", "Exif", "ICC", "DQT", "DQT", "SOF0", "DHT", "DHT", "DHT", "DHT", "SOS"}, 0, 0,
     4000, 3000, 4000, 3000, 0, 0},
};

// The walk must be complete and the segment names must match the row in exact order and number, so
// an added, dropped or moved segment fails.
TEST(MediaFormat, JpegSegmentsComeInTheirOrderBetweenStartAndEndOfImage) {
    for (const JpegCase& c : jpeg_cases) {
        SCOPED_TRACE(c.name);
        const JpegWalk walk = walk_jpeg(media_item(c.role));
        EXPECT_TRUE(walk.complete);
        std::vector<std::string> names;
        for (const Segment& s : walk.segments) {
            names.push_back(segment_name(s));
        }
        EXPECT_EQ(names, c.segments);
    }
}

// Y must have id 1, the case's sampling and quantisation table 0; Cb and Cr must have ids 2 and 3,
// sampling 0x11 and table 1. Exactly two 8-bit quantisation tables must be stored, 0 before 1.
TEST(MediaFormat, JpegFrameScanAndTablesAreBaselineYCbCr) {
    for (const JpegCase& c : jpeg_cases) {
        SCOPED_TRACE(c.name);
        const JpegWalk walk = walk_jpeg(media_item(c.role));
        const Frame frame = read_frame(walk);
        EXPECT_EQ(frame.precision, 8);
        EXPECT_EQ(frame.width, c.width);
        EXPECT_EQ(frame.height, c.height);
        const std::vector<Component> components = {{1, c.luma_sampling, 0}, {2, 0x11, 1}, {3, 0x11, 1}};
        EXPECT_EQ(frame.components, components);

        const std::vector<std::pair<int, int>> quant = {{0, 0}, {0, 1}};
        EXPECT_EQ(quantisation_tables(walk), quant);
        const std::vector<std::pair<int, int>> huff_found = huffman_tables(walk);
        const std::set<std::pair<int, int>> huff(huff_found.begin(), huff_found.end());
        const std::set<std::pair<int, int>> huff_expected = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // The set ignores the order the Huffman tables are stored in, and the size check catches a
        // duplicate that the set would hide.
        EXPECT_EQ(huff_found.size(), 4u);
        EXPECT_EQ(huff, huff_expected);

        const Segment* sos = find_segment(walk, "SOS");
        ASSERT_NE(sos, nullptr);
        const std::vector<std::uint8_t> scan_header(sos->payload.begin(), sos->payload.end());
        // Three components, each with its DC and AC table nibbles (Y 0/0, chroma 1/1), then
        // spectral start 0, end 63 and successive approximation 0, which is a single baseline
        // scan.
        const std::vector<std::uint8_t> expected_scan = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        EXPECT_EQ(scan_header, expected_scan);
    }
}

// At sampling 0x11 an MCU is 8 × 8 pixels. So 1440 × 900 is 180 × 113 MCUs; at an interval of 180
// that makes 113 intervals and 112 markers between them. 1440 × 1077 is 180 × 135 MCUs, giving 134
// markers.
TEST(MediaFormat, JpegRestartMarkersFollowTheRestartInterval) {
    for (const JpegCase& c : jpeg_cases) {
        SCOPED_TRACE(c.name);
        const JpegWalk walk = walk_jpeg(media_item(c.role));
        const Segment* dri = find_segment(walk, "DRI");
        EXPECT_EQ(dri == nullptr ? 0u : read_be(dri->payload, 0, 2), c.restart_interval);
        const Restarts restarts = restart_markers(walk.scan);
        EXPECT_EQ(restarts.count, c.restart_markers);
        EXPECT_TRUE(restarts.in_sequence);
    }
}

TEST(MediaFormat, JpegColourSpaceIsSignalledByAdobeOrJfifSegment) {
    for (const JpegCase& c : jpeg_cases) {
        SCOPED_TRACE(c.name);
        const JpegWalk walk = walk_jpeg(media_item(c.role));
        const Segment* adobe = find_segment(walk, "Adobe");
        const Segment* jfif = find_segment(walk, "JFIF");
        // ASSERT_NE stops the test before either null is dereferenced when both segments or
        // neither are present.
        ASSERT_NE((adobe == nullptr), (jfif == nullptr)) << "exactly one of the two";
        if (adobe != nullptr) {
            EXPECT_EQ(adobe->payload.size(), 12u);
            EXPECT_EQ(read_be(adobe->payload, 11, 1), 1u) << "transform 1, YCbCr";
        } else {
            // Bytes 5 and 6, just after "JFIF" and its NUL, hold the major and minor version.
            EXPECT_EQ(read_be(jfif->payload, 5, 2), 0x0101u) << "version 1.01";
        }
    }
}

TEST(MediaFormat, JpegExifNamesItsOwnSizesAndThumbnail) {
    for (const JpegCase& c : jpeg_cases) {
        SCOPED_TRACE(c.name);
        const ExifFacts exif = read_exif(walk_jpeg(media_item(c.role)));
        EXPECT_EQ(exif.ifd0_width, c.exif_ifd0_width);
        EXPECT_EQ(exif.ifd0_height, c.exif_ifd0_height);
        EXPECT_EQ(exif.pixel_x, c.exif_pixel_x);
        EXPECT_EQ(exif.pixel_y, c.exif_pixel_y);
        EXPECT_EQ(exif.orientation, 1u);
        EXPECT_EQ(exif.thumbnail_width, c.thumbnail_width);
        EXPECT_EQ(exif.thumbnail_height, c.thumbnail_height);
    }
}

TEST(MediaFormat, BackdropIccSegmentHoldsAOneByteProfile) {
    const JpegWalk walk = walk_jpeg(media_item(MediaRole::about_backdrop_picture));
    const Segment* icc = find_segment(walk, "ICC");
    ASSERT_NE(icc, nullptr);
    // After the signature: chunk 1 of 1, then the profile itself.
    EXPECT_EQ(read_be(icc->payload, 12, 1), 1u);
    EXPECT_EQ(read_be(icc->payload, 13, 1), 1u);
    EXPECT_EQ(icc->payload.size() - 14, 1u);
}

// ---- GIF ----

constexpr std::size_t no_position = static_cast<std::size_t>(-1);

// Returns the position after a run of data sub-blocks and its zero terminator.
std::size_t skip_sub_blocks(Bytes b, std::size_t pos) {
    // Each sub-block is a length byte followed by that many bytes, and a zero length ends the run:
    // 03 a b c 00 ends 5 bytes on. Running past the end gives no_position.
    while (pos < b.size()) {
        if (b[pos] == 0) {
            return pos + 1;
        }
        pos += 1 + b[pos];
    }
    return no_position;
}

struct GifWalk {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t screen_flags = 0;
    // 0xFFFF and 0xFF cannot be read from these one-byte fields, so a field never read fails its
    // comparison instead of passing as 0.
    std::uint32_t background = 0xFFFF;
    std::uint32_t aspect = 0xFFFF;
    Bytes palette;
    std::vector<std::string> blocks;
    std::uint32_t gce_size = 0;
    std::uint32_t gce_flags = 0xFF;
    std::uint32_t gce_delay = 0xFFFF;
    std::uint32_t gce_transparent = 0;
    std::uint32_t image_left = 0xFFFF;
    std::uint32_t image_top = 0xFFFF;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_flags = 0xFF;
    std::uint32_t lzw_min_code_size = 0;
    bool complete = false;  // the trailer is the last byte and every block was walked
};

// Needs the GIF89a signature and the 7-byte logical screen descriptor after it, 13 bytes in all.
GifWalk walk_gif(Bytes b) {
    GifWalk walk;
    if (!starts_with(b, "GIF89a"sv) || b.size() < 13) {
        return walk;
    }
    walk.width = read_le(b, 6, 2);
    walk.height = read_le(b, 8, 2);
    walk.screen_flags = b[10];
    walk.background = b[11];
    walk.aspect = b[12];
    std::size_t pos = 13;
    if ((walk.screen_flags & 0x80) != 0) {
        // The table holds 2^(N+1) entries of 3 bytes each. Flags 0xF7 give N = 7, so 3 << 8 = 768
        // bytes.
        const std::size_t table = 3u << ((walk.screen_flags & 0x07) + 1);
        if (table > b.size() - pos) {
            return walk;
        }
        walk.palette = b.subspan(pos, table);
        pos += table;
    }
    while (pos < b.size()) {
        const std::uint8_t introducer = b[pos];
        if (introducer == 0x3B) {
            walk.complete = pos + 1 == b.size();
            return walk;
        }
        // An extension is 0x21 and a label, with its sub-blocks starting at pos + 2. In a graphic
        // control block, that first sub-block's length byte is at pos + 2, then come the flags, a
        // little-endian delay and the transparent index.
        if (introducer == 0x21 && pos + 2 < b.size()) {
            const std::uint8_t label = b[pos + 1];
            if (label == 0xF9) {
                walk.blocks.push_back("graphic control");
                walk.gce_size = b[pos + 2];
                walk.gce_flags = read_be(b, pos + 3, 1);
                walk.gce_delay = read_le(b, pos + 4, 2);
                walk.gce_transparent = read_be(b, pos + 6, 1);
            } else {
                walk.blocks.push_back("extension " + std::to_string(label));
            }
            pos = skip_sub_blocks(b, pos + 2);
        } else if (introducer == 0x2C && b.size() - pos > 10) {
            walk.blocks.push_back("image");
            walk.image_left = read_le(b, pos + 1, 2);
            walk.image_top = read_le(b, pos + 3, 2);
            walk.image_width = read_le(b, pos + 5, 2);
            walk.image_height = read_le(b, pos + 7, 2);
            walk.image_flags = b[pos + 9];
            pos += 10;
            if ((walk.image_flags & 0x80) != 0) {
                pos += 3u << ((walk.image_flags & 0x07) + 1);
            }
            walk.lzw_min_code_size = read_be(b, pos, 1);
            pos = skip_sub_blocks(b, pos + 1);
        } else {
            // An unknown introducer, or one too close to the end, stops the walk with complete
            // false.
            return walk;
        }
        if (pos == no_position) {
            return walk;
        }
    }
    // Running off the end without meeting the trailer also leaves complete false.
    return walk;
}

// An index past the palette gives an empty vector, which never equals an expected colour.
std::vector<std::uint8_t> palette_entry(const GifWalk& walk, std::size_t index) {
    if (3 * index + 3 > walk.palette.size()) {
        return {};
    }
    return {walk.palette[3 * index], walk.palette[3 * index + 1], walk.palette[3 * index + 2]};
}

struct GifCase {
    const char* name;
    MediaRole role;
    std::uint32_t width;
    std::uint32_t height;
};

// A word-mark saved by an image editor (GIF87a, a shrunken or sorted table, an added comment or
// application block, another transparent index, an interlaced or offset frame) fails here.
const GifCase gif_cases[] = {
    {"About banner", MediaRole::about_banner_picture, 280, 64},
    {"About badge", MediaRole::about_badge_picture, 127, 64},
};

// Each GIF must be exactly one graphic control block and one image. The full 256-entry global
// table must have white at indexes 1 and 255, with 255 the transparent index. The single frame
// must sit at the origin and cover the whole screen, with LZW minimum code size 8.
TEST(MediaFormat, GifIsOneTransparentFrameWithAFullWhiteEndedTable) {
    const std::vector<std::uint8_t> white = {255, 255, 255};
    const std::vector<std::string> blocks = {"graphic control", "image"};
    for (const GifCase& c : gif_cases) {
        SCOPED_TRACE(c.name);
        const GifWalk walk = walk_gif(media_item(c.role));
        EXPECT_TRUE(walk.complete);
        EXPECT_EQ(walk.width, c.width);
        EXPECT_EQ(walk.height, c.height);
        EXPECT_EQ(walk.screen_flags, 0xF7u) << "global table of 256, colour resolution 8, not sorted";
        EXPECT_EQ(walk.background, 0u);
        EXPECT_EQ(walk.aspect, 0u);
        EXPECT_EQ(walk.palette.size(), 768u);
        EXPECT_EQ(palette_entry(walk, 255), white);
        EXPECT_EQ(palette_entry(walk, 1), white);
        EXPECT_EQ(walk.blocks, blocks);

        EXPECT_EQ(walk.gce_size, 4u);
        EXPECT_EQ(walk.gce_flags, 0x01u) << "disposal 0, no user input, transparent colour";
        EXPECT_EQ(walk.gce_delay, 0u);
        EXPECT_EQ(walk.gce_transparent, 255u);

        EXPECT_EQ(walk.image_left, 0u);
        EXPECT_EQ(walk.image_top, 0u);
        EXPECT_EQ(walk.image_width, c.width);
        EXPECT_EQ(walk.image_height, c.height);
        EXPECT_EQ(walk.image_flags, 0u) << "no local table, not interlaced";
        EXPECT_EQ(walk.lzw_min_code_size, 8u);
    }
}

// ---- WAVE ----

TEST(MediaFormat, IntroSoundIsAPlainPcmWaveEndingWithItsDataChunk) {
    // The canonical 44-byte layout: RIFF size equals the total minus 8, and a 16-byte fmt chunk
    // starts at 12. The data chunk header follows at 36.
    const Bytes b = media_item(MediaRole::intro_sound);
    ASSERT_GE(b.size(), 44u);
    EXPECT_TRUE(starts_with(b, "RIFF"sv));
    EXPECT_EQ(read_le(b, 4, 4), b.size() - 8);
    EXPECT_TRUE(starts_with(b, "WAVE"sv, 8));

    EXPECT_TRUE(starts_with(b, "fmt "sv, 12));
    EXPECT_EQ(read_le(b, 16, 4), 16u) << "no extension size field";
    EXPECT_EQ(read_le(b, 20, 2), 1u) << "PCM";
    EXPECT_EQ(read_le(b, 22, 2), 2u);
    EXPECT_EQ(read_le(b, 24, 4), 11025u);
    // Byte rate = 11025 × 2 channels × 2 bytes = 44100, and block align = 2 × 2 = 4.
    EXPECT_EQ(read_le(b, 28, 4), 44100u);
    EXPECT_EQ(read_le(b, 32, 2), 4u);
    EXPECT_EQ(read_le(b, 34, 2), 16u);

    EXPECT_TRUE(starts_with(b, "data"sv, 36));
    const std::uint32_t data_size = read_le(b, 40, 4);
    EXPECT_EQ(std::size_t{data_size}, b.size() - 44) << "the data chunk ends the item";
    EXPECT_EQ(data_size % 4, 0u);
    // Dividing by the 44100-byte rate gives seconds, so the data is about 180.53 × 44100 ≈ 7.96
    // million bytes.
    EXPECT_NEAR(data_size / 44100.0, 180.53, 0.01);

    // A generator fault that writes silence still gives a valid header.
    std::int32_t peak = 0;
    // Samples are 16-bit signed little-endian with both channels interleaved and scanned together.
    // The magnitude is taken in 32 bits so that -32768 does not overflow.
    for (std::size_t pos = 44; pos + 1 < b.size(); pos += 2) {
        const auto sample = static_cast<std::int16_t>(read_le(b, pos, 2));
        peak = std::max(peak, sample < 0 ? -std::int32_t{sample} : std::int32_t{sample});
    }
    EXPECT_GT(peak, 8000);
}

// ---- Icon ----

TEST(MediaFormat, IconHoldsOne32BitImageWithAMatchingMask) {
    // A 6-byte icon header and one 16-byte directory entry make the 22 bytes. The entry holds a
    // width and height of 32, colour count 0, planes at 10, bit depth at 12, byte size at 14 and
    // offset at 18. The 4264 bytes are a 40-byte bitmap header, 32 × 32 × 4 = 4096 colour bytes
    // and 32 × 4 = 128 mask bytes.
    const Bytes b = application_icon();
    ASSERT_EQ(b.size(), 22u + 4264u);
    EXPECT_EQ(read_le(b, 0, 2), 0u);
    EXPECT_EQ(read_le(b, 2, 2), 1u) << "icon, not cursor";
    EXPECT_EQ(read_le(b, 4, 2), 1u) << "one image";
    EXPECT_EQ(read_le(b, 6, 1), 32u);
    EXPECT_EQ(read_le(b, 7, 1), 32u);
    EXPECT_EQ(read_le(b, 8, 1), 0u) << "no palette";
    EXPECT_EQ(read_le(b, 10, 2), 1u);
    EXPECT_EQ(read_le(b, 12, 2), 32u);
    EXPECT_EQ(read_le(b, 14, 4), 4264u);
    EXPECT_EQ(read_le(b, 18, 4), 22u);

    const Bytes image = b.subspan(22);
    EXPECT_EQ(read_le(image, 0, 4), 40u);
    EXPECT_EQ(read_le(image, 4, 4), 32u);
    EXPECT_EQ(read_le(image, 8, 4), 64u) << "colour image and mask";
    EXPECT_EQ(read_le(image, 12, 2), 1u);
    EXPECT_EQ(read_le(image, 14, 2), 32u);
    EXPECT_EQ(read_le(image, 16, 4), 0u) << "uncompressed";

    // The mask must mark exactly the fully transparent pixels, and the alpha must have soft
    // edges: an icon saved without alpha, or with a stale mask, fails here.
    const Bytes colour = image.subspan(40, 4096);
    const Bytes mask = image.subspan(40 + 4096, 128);
    int mismatches = 0;
    int transparent = 0;
    int partial = 0;
    for (std::size_t row = 0; row < 32; ++row) {
        for (std::size_t col = 0; col < 32; ++col) {
            const std::uint8_t alpha = colour[4 * (32 * row + col) + 3];
            // Each mask row is 32 bits in 4 bytes, most significant bit first: column 9 is bit 6
            // of byte 1. Colour and mask rows are stored in the same order, so the same row index
            // pairs them.
            const bool masked = ((mask[4 * row + col / 8] >> (7 - col % 8)) & 1) != 0;
            mismatches += masked != (alpha == 0);
            transparent += alpha == 0;
            partial += alpha != 0 && alpha != 255;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_GT(partial, 0);
}

}  // namespace
}  // namespace viewer
