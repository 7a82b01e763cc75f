// libFuzzer entry for picture decoding: no input may crash it, and a picture
// that comes out keeps within the size limit.
//
// Blind byte mutations of a JPEG or GIF nearly always break a length field,
// so the structure check would refuse almost everything and the decoders
// behind it would hardly be fuzzed.  The mutator below therefore takes the
// file apart into segments (or blocks), changes one of them, and writes the
// lengths, byte stuffing and end marker back; one mutation in eight is still
// blind, for the structure check itself.

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "resources/media.h"
#include "runtime/qt/picture_decoder.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs libFuzzer's own mutation on a part of a file, which may grow to at most max_size.
void mutate_part(Bytes& part, std::size_t max_size) {
    const std::size_t size = part.size();
    part.resize(std::max(max_size, size));
    part.resize(LLVMFuzzerMutate(part.data(), size, part.size()));
}

// --- JPEG -------------------------------------------------------------------

struct JpegSegment {
    std::uint8_t marker;
    bool has_length;
    Bytes payload;  // after the length field
    Bytes scan;     // a start-of-scan's entropy-coded data, stuffed, restart markers included
};

bool is_restart(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// Reads segments as far as they make sense, so that a broken file comes out whole again.
std::vector<JpegSegment> read_jpeg(const Bytes& bytes) {
    std::vector<JpegSegment> segments;
    std::size_t at = 2;
    while (at < bytes.size() && bytes[at] == 0xFF) {
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;
        if (at >= bytes.size()) break;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xD9 || marker == 0x00 || marker == 0xD8) break;
        if (marker == 0x01 || is_restart(marker)) {
            segments.push_back({marker, false, {}, {}});
            continue;
        }
        if (bytes.size() - at < 2) break;
        const std::size_t length = std::min<std::size_t>(bytes[at] << 8 | bytes[at + 1], bytes.size() - at);
        if (length < 2) break;
        JpegSegment segment{marker, true, Bytes(bytes.begin() + at + 2, bytes.begin() + at + length), {}};
        at += length;
        if (marker == 0xDA) {
            const std::size_t start = at;
            while (at + 1 < bytes.size() &&
                   !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 && !is_restart(bytes[at + 1])))
                at += bytes[at] == 0xFF ? 2 : 1;
            segment.scan.assign(bytes.begin() + start, bytes.begin() + at);
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Every 0xFF in entropy-coded data must be followed by a stuffed zero or a restart marker.
void stuff(Bytes& scan) {
    Bytes stuffed;
    stuffed.reserve(scan.size() + 16);
    for (std::size_t i = 0; i < scan.size(); ++i) {
        stuffed.push_back(scan[i]);
        if (scan[i] != 0xFF) continue;
        if (i + 1 < scan.size() && (scan[i + 1] == 0x00 || is_restart(scan[i + 1]))) {
            stuffed.push_back(scan[++i]);
        } else {
            stuffed.push_back(0x00);
        }
    }
    scan = std::move(stuffed);
}

Bytes write_jpeg(const std::vector<JpegSegment>& segments) {
    Bytes out{0xFF, 0xD8};
    for (const JpegSegment& segment : segments) {
        out.push_back(0xFF);
        out.push_back(segment.marker);
        if (!segment.has_length) continue;
        const std::size_t length = std::min<std::size_t>(segment.payload.size(), 0xFFFF - 2) + 2;
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length));
        const auto payload_end = segment.payload.begin() + static_cast<std::ptrdiff_t>(length - 2);
        out.insert(out.end(), segment.payload.begin(), payload_end);
        out.insert(out.end(), segment.scan.begin(), segment.scan.end());
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

void mutate_jpeg(std::vector<JpegSegment>& segments, std::minstd_rand& random) {
    if (segments.empty()) return;
    JpegSegment& chosen = segments[random() % segments.size()];
    switch (random() % 8) {
    case 0:
    case 1:
    case 2: {
        // Most of a file is entropy-coded data: change a window of one scan.
        std::vector<JpegSegment*> scans;
        for (JpegSegment& segment : segments)
            if (!segment.scan.empty()) scans.push_back(&segment);
        if (scans.empty()) break;
        Bytes& scan = scans[random() % scans.size()]->scan;
        const std::size_t start = random() % scan.size();
        const std::size_t length = std::min<std::size_t>(1 + random() % 512, scan.size() - start);
        Bytes window(scan.begin() + start, scan.begin() + start + length);
        mutate_part(window, 2 * length + 16);
        scan.erase(scan.begin() + start, scan.begin() + start + length);
        scan.insert(scan.begin() + start, window.begin(), window.end());
        stuff(scan);
        break;
    }
    case 3:
    case 4:
    case 5:
        // Tables, frame and scan headers, restart interval, application data.
        if (chosen.has_length)
            mutate_part(chosen.payload, std::min<std::size_t>(chosen.payload.size() + 64, 0xFFFF - 2));
        break;
    case 6: {
        const std::size_t at = random() % segments.size();
        if (random() % 2 == 0) {
            segments.insert(segments.begin() + at, segments[random() % segments.size()]);
        } else if (segments.size() > 1) {
            segments.erase(segments.begin() + at);
        }
        break;
    }
    case 7:
        if (segments.size() > 1) {
            const std::size_t at = random() % (segments.size() - 1);
            std::swap(segments[at], segments[at + 1]);
        }
        break;
    }
}

// --- GIF --------------------------------------------------------------------

struct GifBlock {
    std::uint8_t introducer;  // 0x21 extension, 0x2C image
    Bytes head;               // the extension label, or the image descriptor, colour table and code size
    std::vector<Bytes> sub_blocks;
};

std::size_t colour_table_size(std::uint8_t flags) {
    return (flags & 0x80) ? std::size_t{3} << ((flags & 0x07) + 1) : 0;
}

struct Gif {
    Bytes screen;  // signature, logical screen descriptor and global colour table
    std::vector<GifBlock> blocks;
};

Gif read_gif(const Bytes& bytes) {
    Gif gif;
    constexpr std::size_t kHeaderSize = 13;
    const std::size_t screen_end = std::min(bytes.size(), kHeaderSize + colour_table_size(bytes[10]));
    gif.screen.assign(bytes.begin(), bytes.begin() + screen_end);
    std::size_t at = screen_end;
    while (at < bytes.size() && (bytes[at] == 0x21 || bytes[at] == 0x2C)) {
        GifBlock block{bytes[at++], {}, {}};
        const std::size_t head = block.introducer == 0x21 ? 1 : 10;
        const std::size_t head_end =
            std::min(bytes.size(), at + head + (block.introducer == 0x2C && at + 8 < bytes.size()
                                                     ? colour_table_size(bytes[at + 8]) : 0));
        block.head.assign(bytes.begin() + at, bytes.begin() + head_end);
        at = head_end;
        while (at < bytes.size() && bytes[at] != 0) {
            const std::size_t length = std::min<std::size_t>(bytes[at], bytes.size() - at - 1);
            block.sub_blocks.emplace_back(bytes.begin() + at + 1, bytes.begin() + at + 1 + length);
            at += 1 + length;
        }
        ++at;
        gif.blocks.push_back(std::move(block));
    }
    return gif;
}

// Fixed-size parts are cut or padded back to the size their flags give.
Bytes write_gif(Gif gif) {
    constexpr std::size_t kHeaderSize = 13;
    gif.screen.resize(std::max(gif.screen.size(), kHeaderSize));
    gif.screen.resize(kHeaderSize + colour_table_size(gif.screen[10]));
    Bytes out = gif.screen;
    for (GifBlock& block : gif.blocks) {
        if (block.introducer == 0x2C) {
            block.head.resize(std::max<std::size_t>(block.head.size(), 9));
            block.head.resize(9 + colour_table_size(block.head[8]) + 1);
        } else {
            block.head.resize(1);
        }
        out.push_back(block.introducer);
        out.insert(out.end(), block.head.begin(), block.head.end());
        for (const Bytes& sub_block : block.sub_blocks) {
            if (sub_block.empty()) continue;
            const std::size_t length = std::min<std::size_t>(sub_block.size(), 255);
            out.push_back(static_cast<std::uint8_t>(length));
            out.insert(out.end(), sub_block.begin(), sub_block.begin() + static_cast<std::ptrdiff_t>(length));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

void mutate_gif(Gif& gif, std::minstd_rand& random) {
    switch (random() % 6) {
    case 0: {
        // The signature stays, or the input would not be taken for a GIF.
        Bytes screen(gif.screen.begin() + 6, gif.screen.end());
        mutate_part(screen, screen.size() + 64);
        gif.screen.resize(6);
        gif.screen.insert(gif.screen.end(), screen.begin(), screen.end());
        break;
    }
    case 1:
    case 2:
    case 3: {
        if (gif.blocks.empty()) break;
        GifBlock& block = gif.blocks[random() % gif.blocks.size()];
        if (random() % 3 == 0 || block.sub_blocks.empty()) {
            mutate_part(block.head, block.head.size() + 64);
        } else {
            mutate_part(block.sub_blocks[random() % block.sub_blocks.size()], 255);
        }
        break;
    }
    case 4:
        if (!gif.blocks.empty()) {
            const std::size_t at = random() % gif.blocks.size();
            if (random() % 2 == 0) {
                gif.blocks.insert(gif.blocks.begin() + at, gif.blocks[random() % gif.blocks.size()]);
            } else if (gif.blocks.size() > 1) {
                gif.blocks.erase(gif.blocks.begin() + at);
            }
        }
        break;
    case 5:
        if (gif.blocks.size() > 1) {
            const std::size_t at = random() % (gif.blocks.size() - 1);
            std::swap(gif.blocks[at], gif.blocks[at + 1]);
        }
        break;
    }
}

constexpr viewer::MediaRole kPictureItems[] = {
    viewer::MediaRole::start_screen_picture, viewer::MediaRole::lesson_page_picture,
    viewer::MediaRole::about_backdrop_picture, viewer::MediaRole::about_banner_picture,
    viewer::MediaRole::about_badge_picture,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libjpeg's complaint about each broken input would drown the fuzzer's own report.
    QLoggingCategory::setFilterRules("qt.gui.imageio.*=false");
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    // Inputs that the decoders refuse add coverage in the structure check, so
    // the corpus fills with them; starting one mutation in four afresh from
    // a picture item keeps decoding pictures.
    Bytes bytes(data, data + size);
    if (random() % 4 == 0) {
        const viewer::MediaRole role = kPictureItems[random() % std::size(kPictureItems)];
        const std::span<const std::uint8_t> item = viewer::media_item(role);
        if (item.size() <= max_size) bytes.assign(item.begin(), item.end());
    }
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    const bool gif = bytes.size() >= 13 && std::memcmp(bytes.data(), "GIF8", 4) == 0;
    if ((!jpeg && !gif) || random() % 8 == 0) return LLVMFuzzerMutate(data, size, max_size);
    Bytes mutated;
    if (jpeg) {
        std::vector<JpegSegment> segments = read_jpeg(bytes);
        mutate_jpeg(segments, random);
        mutated = write_jpeg(segments);
    } else {
        Gif picture = read_gif(bytes);
        mutate_gif(picture, random);
        mutated = write_gif(std::move(picture));
    }
    if (mutated.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, mutated.data(), mutated.size());
    return mutated.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage picture = viewer::decode_picture({data, size});
    if (!picture.isNull() &&
        static_cast<long long>(picture.width()) * picture.height() > viewer::kLargestPicturePixels)
        std::abort();
    return 0;
}
