// libFuzzer entry for the application icon's decoding: no input may crash
// it, and an icon that comes out is no larger than an icon can be.
//
// As with pictures, blind mutations nearly always break the directory or a
// bitmap's sizes, so most mutations here take the icon apart into its
// entries, change one, and write the directory's offsets and lengths back.
// Bitmaps get colour bits and a mask of the size their headers ask for, but
// for one mutation in seven that changes header fields at random and one in
// eight that is blind.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/qt/picture_decoder.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kDirectoryHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kBitmapHeaderSize = 40;

struct IconEntry {
    Bytes directory_entry;  // 16 bytes; its length and offset are written afresh
    Bytes bitmap;
};

std::uint32_t read_le(const Bytes& bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

void write_le(Bytes& bytes, std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> 8 * i);
}

// Reads as many entries as lie within the bytes, each cut to what is there.
std::vector<IconEntry> read_icon(const Bytes& bytes) {
    std::vector<IconEntry> entries;
    if (bytes.size() < kDirectoryHeaderSize) return entries;
    const std::size_t count = read_le(bytes, 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectoryHeaderSize + i * kEntrySize;
        if (entry + kEntrySize > bytes.size()) break;
        IconEntry read{Bytes(bytes.begin() + entry, bytes.begin() + entry + kEntrySize), {}};
        const std::size_t at = std::min<std::size_t>(read_le(bytes, entry + 12, 4), bytes.size());
        const std::size_t length = std::min<std::size_t>(read_le(bytes, entry + 8, 4), bytes.size() - at);
        read.bitmap.assign(bytes.begin() + at, bytes.begin() + at + length);
        entries.push_back(std::move(read));
    }
    return entries;
}

Bytes write_icon(const std::vector<IconEntry>& entries) {
    Bytes out(kDirectoryHeaderSize + entries.size() * kEntrySize);
    write_le(out, 2, 1, 2);
    write_le(out, 4, static_cast<std::uint32_t>(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t entry = kDirectoryHeaderSize + i * kEntrySize;
        std::copy(entries[i].directory_entry.begin(), entries[i].directory_entry.end(), out.begin() + entry);
        write_le(out, entry + 8, static_cast<std::uint32_t>(entries[i].bitmap.size()), 4);
        write_le(out, entry + 12, static_cast<std::uint32_t>(out.size()), 4);
        out.insert(out.end(), entries[i].bitmap.begin(), entries[i].bitmap.end());
    }
    return out;
}

// Makes a bitmap header one that the check takes, keeping what it can, and
// gives the directory entry its size and the bitmap the room for colour
// table, colour bits and mask that it needs.
void fit(IconEntry& entry, std::minstd_rand& random) {
    entry.bitmap.resize(std::max(entry.bitmap.size(), kBitmapHeaderSize));
    // A side out of range becomes a small one, which keeps the run fast.
    const auto side = [](std::uint32_t stored) { return stored >= 1 && stored <= 256 ? stored : 1 + stored % 48; };
    const std::uint32_t width = side(read_le(entry.bitmap, 4, 4));
    const std::uint32_t height = side(read_le(entry.bitmap, 8, 4) / 2);
    std::uint32_t bits = read_le(entry.bitmap, 14, 2);
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : bits <= 24 ? 24 : 32;
    write_le(entry.bitmap, 0, kBitmapHeaderSize, 4);
    write_le(entry.bitmap, 4, width, 4);
    write_le(entry.bitmap, 8, 2 * height, 4);
    write_le(entry.bitmap, 12, 1, 2);
    write_le(entry.bitmap, 14, bits, 2);
    write_le(entry.bitmap, 16, 0, 4);
    if (bits > 8 || read_le(entry.bitmap, 32, 4) > 1U << bits) write_le(entry.bitmap, 32, 0, 4);
    entry.directory_entry[0] = static_cast<std::uint8_t>(width);
    entry.directory_entry[1] = static_cast<std::uint8_t>(height);
    const std::size_t colour_table = bits <= 8 ? std::size_t{4} << bits : 0;
    const std::size_t colour_row = (std::size_t{width} * bits + 31) / 32 * 4;
    const std::size_t mask_row = (std::size_t{width} + 31) / 32 * 4;
    const std::size_t old_size = entry.bitmap.size();
    entry.bitmap.resize(kBitmapHeaderSize + colour_table + (colour_row + mask_row) * height);
    const auto pattern = static_cast<std::uint8_t>(random());
    for (std::size_t i = old_size; i < entry.bitmap.size(); ++i)
        entry.bitmap[i] = static_cast<std::uint8_t>(pattern + i * 131);
}

// Gives a bitmap a new size and colour depth.
void reshape(IconEntry& entry, std::minstd_rand& random) {
    constexpr std::uint32_t kDepths[] = {1, 4, 8, 24, 32};
    // Small sizes mostly, so that a run stays fast, and now and then the largest.
    const auto side = [&random] { return random() % 8 == 0 ? 256 - random() % 4 : 1 + random() % 48; };
    const std::uint32_t width = side();
    const std::uint32_t height = side();
    const std::uint32_t bits = kDepths[random() % std::size(kDepths)];
    entry.bitmap.resize(std::max(entry.bitmap.size(), kBitmapHeaderSize));
    write_le(entry.bitmap, 4, width, 4);
    write_le(entry.bitmap, 8, 2 * height, 4);
    write_le(entry.bitmap, 14, bits, 2);
    write_le(entry.bitmap, 32, bits <= 8 ? static_cast<std::uint32_t>(random() % ((1U << bits) + 1)) : 0, 4);
}

// Returns whether the bitmaps are to be fitted to their headers afterwards.
bool mutate_icon(std::vector<IconEntry>& entries, std::minstd_rand& random) {
    IconEntry& chosen = entries[random() % entries.size()];
    switch (random() % 7) {
    case 0:
    case 1:
    case 2: {
        // Colours, pixels and mask: a window changes, the size stays.
        if (chosen.bitmap.size() <= kBitmapHeaderSize) break;
        const std::size_t start = kBitmapHeaderSize + random() % (chosen.bitmap.size() - kBitmapHeaderSize);
        const std::size_t length = std::min<std::size_t>(1 + random() % 256, chosen.bitmap.size() - start);
        Bytes window(chosen.bitmap.begin() + start, chosen.bitmap.begin() + start + length);
        window.resize(LLVMFuzzerMutate(window.data(), length, length));
        std::copy(window.begin(), window.end(), chosen.bitmap.begin() + start);
        break;
    }
    case 3:
        reshape(chosen, random);
        break;
    case 4: {
        // The bitmap header's other fields, and the entry's colour count, planes and depth.
        const bool header = random() % 2 == 0;
        Bytes& part = header ? chosen.bitmap : chosen.directory_entry;
        const std::size_t size = std::min(part.size(), header ? kBitmapHeaderSize : kEntrySize);
        if (size > 0) LLVMFuzzerMutate(part.data(), size, size);
        // Left unfitted, for the check's sake.
        return false;
    }
    case 5:
        if (random() % 2 == 0 && entries.size() < 8) {
            entries.insert(entries.begin() + random() % entries.size(), chosen);
        } else if (entries.size() > 1) {
            entries.erase(entries.begin() + random() % entries.size());
        }
        break;
    case 6:
        if (entries.size() > 1) std::swap(entries.front(), entries.back());
        break;
    }
    return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
    std::minstd_rand random(seed);
    std::vector<IconEntry> entries = read_icon(Bytes(data, data + size));
    if (entries.empty() || random() % 8 == 0) return LLVMFuzzerMutate(data, size, max_size);
    if (mutate_icon(entries, random))
        for (IconEntry& entry : entries) fit(entry, random);
    const Bytes mutated = write_icon(entries);
    if (mutated.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, mutated.data(), mutated.size());
    return mutated.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QImage icon = viewer::decode_icon({data, size});
    if (!icon.isNull() && (icon.width() > 256 || icon.height() > 256)) std::abort();
    return 0;
}
