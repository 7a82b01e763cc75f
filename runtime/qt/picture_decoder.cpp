#include "runtime/qt/picture_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QSysInfo>

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace viewer {
namespace {

enum class PictureFormat { none, jpeg, gif };

PictureFormat picture_format(MediaBytes bytes) {
    constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    constexpr std::array<std::uint8_t, 6> gif89{'G', 'I', 'F', '8', '9', 'a'};
    constexpr std::array<std::uint8_t, 6> gif87{'G', 'I', 'F', '8', '7', 'a'};
    auto starts_with = [bytes](const auto& magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (starts_with(jpeg)) return PictureFormat::jpeg;
    if (starts_with(gif89) || starts_with(gif87)) return PictureFormat::gif;
    return PictureFormat::none;
}

// libjpeg only warns about a file that ends early and fills the missing rows
// with grey, and Qt's GIF reader keeps what it got so far.  Walking the
// markers (or blocks) up to the end of the file first turns every cut-off or
// structurally broken picture into no picture at all.
bool jpeg_is_whole(MediaBytes bytes) {
    const std::size_t size = bytes.size();
    std::size_t at = 2;
    bool scanned = false;
    while (true) {
        if (at >= size || bytes[at] != 0xFF) return false;
        while (at < size && bytes[at] == 0xFF) ++at;
        if (at >= size) return false;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0xD9) return scanned;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0x00 || marker == 0xD8) return false;
        if (size - at < 2) return false;
        const std::size_t length = static_cast<std::size_t>(bytes[at] << 8 | bytes[at + 1]);
        if (length < 2 || length > size - at) return false;
        at += length;
        if (marker != 0xDA) continue;
        scanned = true;
        // Entropy-coded data ends at the first marker that is neither a
        // stuffed zero nor a restart marker.
        while (true) {
            const void* found = std::memchr(bytes.data() + at, 0xFF, size - at);
            if (found == nullptr) return false;
            at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
            if (at + 1 >= size) return false;
            const std::uint8_t next = bytes[at + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else if (next == 0xFF) {
                ++at;
            } else {
                break;
            }
        }
    }
}

bool skip_sub_blocks(MediaBytes bytes, std::size_t& at) {
    while (true) {
        if (at >= bytes.size()) return false;
        const std::size_t length = bytes[at++];
        if (length == 0) return true;
        if (length > bytes.size() - at) return false;
        at += length;
    }
}

bool gif_is_whole(MediaBytes bytes) {
    constexpr std::size_t kHeaderSize = 13;
    constexpr std::size_t kImageDescriptorSize = 9;
    auto colour_table_size = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) ? std::size_t{3} << ((flags & 0x07) + 1) : 0;
    };
    if (bytes.size() < kHeaderSize) return false;
    std::size_t at = kHeaderSize + colour_table_size(bytes[10]);
    int images = 0;
    while (at < bytes.size()) {
        switch (bytes[at++]) {
        case 0x21:
            if (at >= bytes.size()) return false;
            ++at;
            if (!skip_sub_blocks(bytes, at)) return false;
            break;
        case 0x2C:
            if (bytes.size() - at < kImageDescriptorSize) return false;
            at += kImageDescriptorSize + colour_table_size(bytes[at + 8]);
            // The LZW minimum code size byte comes before the data blocks.
            ++at;
            if (!skip_sub_blocks(bytes, at)) return false;
            ++images;
            break;
        case 0x3B:
            return images > 0;
        default:
            return false;
        }
    }
    return false;
}

std::uint32_t little_endian(MediaBytes bytes, std::size_t at, int length) {
    std::uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Qt's icon reader takes the directory's offsets and the bitmap header's
// sizes on trust: forged ones make it give a picture made of the wrong bytes
// (the directory itself, or a 256-pixel bitmap out of a 32-pixel one)
// rather than fail.
bool icon_is_whole(MediaBytes bytes) {
    constexpr std::size_t kDirectoryHeaderSize = 6;
    constexpr std::size_t kEntrySize = 16;
    constexpr std::size_t kBitmapHeaderSize = 40;
    constexpr std::uint32_t kLargestSide = 256;
    const std::size_t size = bytes.size();
    if (size < kDirectoryHeaderSize || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1)
        return false;
    const std::size_t count = little_endian(bytes, 4, 2);
    const std::size_t directory_end = kDirectoryHeaderSize + count * kEntrySize;
    if (count == 0 || directory_end > size) return false;
    for (std::size_t entry = kDirectoryHeaderSize; entry < directory_end; entry += kEntrySize) {
        // A zero width or height byte stands for 256.
        const std::uint32_t width = bytes[entry] == 0 ? kLargestSide : bytes[entry];
        const std::uint32_t height = bytes[entry + 1] == 0 ? kLargestSide : bytes[entry + 1];
        const std::size_t length = little_endian(bytes, entry + 8, 4);
        const std::size_t at = little_endian(bytes, entry + 12, 4);
        if (at < directory_end || at > size || length > size - at || length < kBitmapHeaderSize) return false;
        if (little_endian(bytes, at, 4) != kBitmapHeaderSize) return false;
        // The bitmap's height covers the colour bits and the mask below them.
        if (little_endian(bytes, at + 4, 4) != width || little_endian(bytes, at + 8, 4) != 2 * height) return false;
        const std::uint32_t planes = little_endian(bytes, at + 12, 2);
        const std::uint32_t bits = little_endian(bytes, at + 14, 2);
        const std::uint32_t compression = little_endian(bytes, at + 16, 4);
        const std::uint32_t colours_used = little_endian(bytes, at + 32, 4);
        if (planes != 1 || compression != 0) return false;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
        // A smaller count of colours used is allowed, but room is checked
        // for the whole table in case the reader takes all of it.
        std::size_t colour_table = 0;
        if (bits <= 8) {
            if (colours_used > 1U << bits) return false;
            colour_table = std::size_t{4} << bits;
        }
        const std::size_t colour_row = (std::size_t{width} * bits + 31) / 32 * 4;
        const std::size_t mask_row = (std::size_t{width} + 31) / 32 * 4;
        if (kBitmapHeaderSize + colour_table + (colour_row + mask_row) * height > length) return false;
    }
    return true;
}

bool within_limit(QSize size) {
    return size.isValid() && !size.isEmpty() &&
           static_cast<long long>(size.width()) * size.height() <= kLargestPicturePixels;
}

QImage decode_with_reader(MediaBytes bytes, PictureFormat format) {
    // fromRawData reads the item in place; the buffer never writes to it.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format == PictureFormat::jpeg ? "jpeg" : "gif");
    reader.setAutoDetectImageFormat(false);
    // The size comes from the frame header alone; an Exif orientation must not turn the picture.
    reader.setAutoTransform(false);

    const QSize size = reader.size();
    if (!within_limit(size)) return {};

    QImage picture;
    if (!reader.read(&picture) || picture.size() != size) return {};
    if (format == PictureFormat::gif) picture.convertTo(QImage::Format_ARGB32);
    return picture;
}

// libjpeg-turbo straight into the image's rows, without loading the toolkit's
// image plug-in, which costs more than the decoding itself on a cold start.
// It fills the same formats as the plug-in from the same library, so the
// pixels are the same; the colour spaces it would convert differently (CMYK,
// YCCK) and the sampling layouts its header call refuses go to the plug-in.
QImage decode_jpeg(MediaBytes bytes) {
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (!handle) return {};
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colour_space = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                            &subsampling, &colour_space) != 0)
        return decode_with_reader(bytes, PictureFormat::jpeg);
    if (!within_limit(QSize(width, height))) return {};

    QImage::Format format = QImage::Format_RGB32;
    int pixel_format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    if (colour_space == TJCS_GRAY) {
        format = QImage::Format_Grayscale8;
        pixel_format = TJPF_GRAY;
    } else if (colour_space != TJCS_YCbCr && colour_space != TJCS_RGB) {
        return decode_with_reader(bytes, PictureFormat::jpeg);
    }
    QImage picture(width, height, format);
    if (picture.isNull()) return {};
    // A warning (such as stray bytes before a marker) still leaves a whole
    // picture, which the plug-in shows as well; only an error gives none.
    if (tjDecompress2(handle.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), picture.bits(), width,
                      static_cast<int>(picture.bytesPerLine()), height, pixel_format, 0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return {};
    return picture;
}

}  // namespace

QImage decode_icon(MediaBytes bytes) {
    if (!icon_is_whole(bytes)) return {};
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false);
    QImage picture;
    if (!reader.read(&picture)) return {};
    return picture;
}

QImage decode_picture(MediaBytes bytes) {
    const PictureFormat format = picture_format(bytes);
    if (format == PictureFormat::none) return {};
    if (format == PictureFormat::jpeg ? !jpeg_is_whole(bytes) : !gif_is_whole(bytes)) return {};
    return format == PictureFormat::jpeg ? decode_jpeg(bytes) : decode_with_reader(bytes, format);
}

}  // namespace viewer
