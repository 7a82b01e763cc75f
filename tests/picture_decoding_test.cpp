// Decoding the built-in pictures from their bytes, checked against
// independent decoders (djpeg, ImageMagick), and decoding damaged copies.

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "resources/media.h"
#include "runtime/qt/picture_decoder.h"
#include "tests/toolkit_pictures.h"

namespace viewer {
namespace {

using Bytes = std::vector<std::uint8_t>;

// libjpeg-turbo decodes both; only rounding in the colour conversion may differ.
constexpr int kJpegTolerance = 2;

// One built-in picture and what decoding it must give. A GIF item must come out with an alpha
// channel and a JPEG item without one. mcu_height is only read after the GIF entries are skipped,
// so the 0 stored for GIFs is never used as a divisor.
struct PictureItem {
    const char* name;
    MediaRole role;
    int width;
    int height;
    bool gif;
    // Rows per MCU, where a restart interval or a partial MCU could shift rows.
    int mcu_height;
};

// Every picture test loops over this table and keeps or skips entries by the gif flag, so the JPEG
// and GIF checks always cover the same items.
const PictureItem kPictures[] = {
    {"start-screen", MediaRole::start_screen_picture, 1440, 900, false, 8},
    {"lesson page", MediaRole::lesson_page_picture, 1440, 1077, false, 8},
    {"About backdrop", MediaRole::about_backdrop_picture, 1000, 750, false, 16},
    {"About banner", MediaRole::about_banner_picture, 280, 64, true, 0},
    {"About badge", MediaRole::about_badge_picture, 127, 64, true, 0},
};

// Runs a tool over the bytes on its standard input; nullopt if it cannot run or fails.
std::optional<QByteArray> run_tool(const QString& program, const QStringList& arguments, MediaBytes input) {
    // A missing program fails waitForStarted, which gives nullopt. Callers then skip the test or
    // fail it.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return std::nullopt;
    // Closing the write channel after the whole input gives the tool its end of input. A tool that
    // reads standard input to the end would otherwise wait until the 60 s timeout.
    process.write(reinterpret_cast<const char*>(input.data()), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    // Only standard output is returned; whatever the tool prints on standard error is dropped.
    return process.readAllStandardOutput();
}

// The pixels of a binary PPM as RGB triplets, with its size.
struct Rgb {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};

// Reads the header as three whitespace-separated decimal fields: width, height and maximum value.
// The raw triplets follow one separator byte. For "P6\n203 117\n255\n" the fields are 203, 117 and
// 255, and exactly 203 * 117 * 3 = 71253 pixel bytes must follow. A field with no digits reads as
// 0 and then fails the size check.
std::optional<Rgb> parse_ppm(const QByteArray& ppm) {
    int fields[3] = {};
    // Parsing starts at 2 to skip the two-byte "P6" magic.
    qsizetype at = 2;
    if (!ppm.startsWith("P6")) return std::nullopt;
    for (int& field : fields) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
        const qsizetype start = at;
        while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at]))) ++at;
        field = ppm.mid(start, at - start).toInt();
    }
    // Only the single separator byte after the maximum value is skipped. The first pixel byte may
    // itself have the value of a whitespace character, so more bytes must not be skipped.
    ++at;
    Rgb rgb{fields[0], fields[1], ppm.mid(at)};
    // qsizetype{3} makes the pixel count a 64-bit product before it is compared.
    if (fields[2] != 255 || rgb.pixels.size() != qsizetype{3} * rgb.width * rgb.height) return std::nullopt;
    return rgb;
}

// Largest absolute difference over red, green and blue between a QRgb and the triplet starting at
// byte offset at; alpha is ignored. For example, (10, 20, 30) against (12, 20, 29) gives 2.
int channel_difference(QRgb pixel, const QByteArray& rgb, qsizetype at) {
    // Each byte goes through unsigned char because QByteArray holds char, which may be signed and
    // would turn 0xFF into -1.
    const auto u = [&rgb](qsizetype i) { return static_cast<int>(static_cast<unsigned char>(rgb[i])); };
    return std::max({std::abs(qRed(pixel) - u(at)), std::abs(qGreen(pixel) - u(at + 1)),
                     std::abs(qBlue(pixel) - u(at + 2))});
}

// Decodes each item twice. Both results must be identical and of the table's size, and the input
// bytes must still equal the snapshot taken before decoding.
TEST(PictureDecoding, EachItemDecodesToItsFrameSizeTheSameEveryTimeAndStaysUnchanged) {
    for (const PictureItem& item : kPictures) {
        SCOPED_TRACE(item.name);
        const MediaBytes bytes = media_item(item.role);
        const Bytes before(bytes.begin(), bytes.end());
        const QImage first = decode_picture(bytes);
        const QImage second = decode_picture(bytes);
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.width(), item.width);
        EXPECT_EQ(first.height(), item.height);
        EXPECT_EQ(first.hasAlphaChannel(), item.gif);
        EXPECT_TRUE(first == second);
        // Comparing against the copy in before shows that decode_picture did not write through the
        // bytes it was given.
        EXPECT_EQ(std::memcmp(before.data(), bytes.data(), bytes.size()), 0);
    }
}

// A restart marker after every MCU row, partial MCUs at the edges and 4:2:0
// upsampling all show up as rows that differ from libjpeg-turbo's own tool.
TEST(PictureDecoding, JpegPixelsMatchDjpegWithoutASeamAtMcuRows) {
    for (const PictureItem& item : kPictures) {
        if (item.gif) continue;
        SCOPED_TRACE(item.name);
        const MediaBytes bytes = media_item(item.role);
        // With no file argument djpeg reads the JPEG from standard input and writes a binary PPM.
        const std::optional<QByteArray> ppm = run_tool("djpeg", {"-ppm"}, bytes);
        // GTEST_SKIP ends the whole test, so the remaining items are not checked either.
        if (!ppm) GTEST_SKIP() << "djpeg did not run";
        const std::optional<Rgb> reference = parse_ppm(*ppm);
        ASSERT_TRUE(reference.has_value());
        // Converting to RGB32 makes every scanline an array of QRgb, whatever format the decoder
        // returned.
        const QImage decoded = decode_picture(bytes).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.width(), reference->width);
        ASSERT_EQ(decoded.height(), reference->height);

        int worst = 0;
        int worst_at_mcu_edge = 0;
        long long total = 0;
        for (int y = 0; y < decoded.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(decoded.constScanLine(y));
            // Marks the first and last row of each MCU row. With mcu_height 16 these are rows 0,
            // 15, 16, 31 and so on.
            const bool at_mcu_edge = y % item.mcu_height == 0 || y % item.mcu_height == item.mcu_height - 1;
            for (int x = 0; x < decoded.width(); ++x) {
                const int difference =
                    channel_difference(row[x], reference->pixels, (qsizetype{y} * decoded.width() + x) * 3);
                worst = std::max(worst, difference);
                if (at_mcu_edge) worst_at_mcu_edge = std::max(worst_at_mcu_edge, difference);
                total += difference;
            }
        }
        const double mean = static_cast<double>(total) / (decoded.width() * decoded.height());
        EXPECT_LE(worst, kJpegTolerance);
        EXPECT_LE(worst_at_mcu_edge, kJpegTolerance);
        // Each pixel may be off by up to kJpegTolerance, but the mean below 0.5 requires most
        // pixels to match exactly.
        EXPECT_LT(mean, 0.5);
    }
}

// Encodes with Qt's JPEG writer into memory. A failed write returns empty Bytes, which the
// caller's ASSERT_FALSE(empty) catches.
Bytes jpeg_file(const QImage& picture, bool progressive, int quality = 85) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(quality);
    if (!writer.write(picture)) return {};
    return Bytes(data.begin(), data.end());
}

// Smooth gradients and hard edges, in colour or grey, at a size that leaves
// partial MCUs on both edges.
QImage test_card(QImage::Format format) {
    // 203 = 12 * 16 + 11 and 117 = 7 * 16 + 5, so 8- and 16-pixel MCUs are both cut short on the
    // right and bottom. Red ramps with x up to 253 and blue is y * 2 up to 232. Green alternates
    // between 230 and 20 in 13 x 11 cells, which gives the hard edges.
    QImage card(203, 117, QImage::Format_RGB32);
    for (int y = 0; y < card.height(); ++y)
        for (int x = 0; x < card.width(); ++x)
            card.setPixel(x, y, qRgb(x * 255 / card.width(), (x / 13 + y / 11) % 2 ? 230 : 20, y * 2));
    return card.convertToFormat(format);
}

// Flips one bit in the middle of the entropy-coded data, which libjpeg only
// warns about: the picture still comes out, damaged the same way by both.
Bytes with_damaged_scan(MediaBytes jpeg, std::size_t step) {
    // The loop keeps the last 0xFF 0xDA it finds, so a progressive file is damaged in its final
    // scan. Each step moves the target 977 bytes further, so the six steps hit different places.
    Bytes copy(jpeg.begin(), jpeg.end());
    std::size_t scan = 0;
    for (std::size_t at = 2; at + 1 < copy.size(); ++at)
        if (copy[at] == 0xFF && copy[at + 1] == 0xDA) scan = at;
    std::size_t at = scan + 64 + step * 977;
    while (at < copy.size() - 2 && (copy[at] == 0xFF || copy[at - 1] == 0xFF || copy[at] == 0x00)) ++at;
    copy[at] ^= 0x10;
    // A flip that produced 0xFF would start a new marker, so its low bit is flipped too. For
    // example, 0xEF ^ 0x10 = 0xFF becomes 0xFE.
    if (copy[at] == 0xFF) copy[at] ^= 0x01;
    return copy;
}

// A decoder that converts colours, upsamples chroma or handles a partial MCU
// even slightly differently from the toolkit's reader shows here, pixel for
// pixel; so does one that drops a picture libjpeg only warns about.
TEST(PictureDecoding, JpegPixelsAndFormatAreExactlyThoseOfTheToolkitsReader) {
    QLoggingCategory::setFilterRules("qt.gui.imageio.jpeg.warning=false");
    struct Case {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    for (const PictureItem& item : kPictures)
        if (!item.gif) cases.push_back({item.name, Bytes(media_item(item.role).begin(), media_item(item.role).end())});
    cases.push_back({"colour, baseline", jpeg_file(test_card(QImage::Format_RGB32), false)});
    cases.push_back({"colour, progressive", jpeg_file(test_card(QImage::Format_RGB32), true)});
    cases.push_back({"colour, quality 100", jpeg_file(test_card(QImage::Format_RGB32), false, 100)});
    cases.push_back({"grey", jpeg_file(test_card(QImage::Format_Grayscale8), false)});
    // A separate baseline encode is given to ImageMagick, which reads a JPEG from standard input
    // and writes a CMYK JPEG to standard output.
    const Bytes card = jpeg_file(test_card(QImage::Format_RGB32), false);
    if (const std::optional<QByteArray> cmyk = run_tool("convert", {"jpg:-", "-colorspace", "CMYK", "jpg:-"}, card))
        cases.push_back({"CMYK", Bytes(cmyk->begin(), cmyk->end())});
    else
        ADD_FAILURE() << "ImageMagick's convert did not run";
    const MediaBytes backdrop = media_item(MediaRole::about_backdrop_picture);
    for (std::size_t step = 0; step < 6; ++step)
        cases.push_back({"backdrop with a damaged scan " + std::to_string(step), with_damaged_scan(backdrop, step)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        // The toolkit's own reader is the reference for both the pixels and the format.
        const QImage expected = read_with_toolkit(c.bytes);
        const QImage decoded = decode_picture(c.bytes);
        // A damaged copy may be refused, but only when the toolkit refuses it too. The other cases
        // must always decode.
        if (c.name.starts_with("backdrop")) {
            ASSERT_EQ(decoded.isNull(), expected.isNull());
            if (expected.isNull()) continue;
        }
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(decoded.format(), expected.format());
        EXPECT_EQ(decoded.size(), expected.size());
        EXPECT_TRUE(decoded == expected);
    }
    QLoggingCategory::setFilterRules({});
}

// The picture buttons clear white; that must be exactly the GIF's transparent
// pixels, and the opaque ones must keep their palette colours.
TEST(PictureDecoding, GifPixelsAreTransparentExactlyWhereThePaletteColourIsWhite) {
    for (const PictureItem& item : kPictures) {
        if (!item.gif) continue;
        SCOPED_TRACE(item.name);
        const MediaBytes bytes = media_item(item.role);
        // -alpha off writes raw RGB in which transparent pixels show their palette colour. The
        // test relies on that colour being white.
        const std::optional<QByteArray> rgb = run_tool("convert", {"gif:-", "-alpha", "off", "rgb:-"}, bytes);
        if (!rgb) GTEST_SKIP() << "ImageMagick's convert did not run";
        // Raw RGB has no header, so the byte count is the only check on its shape.
        ASSERT_EQ(rgb->size(), qsizetype{3} * item.width * item.height);
        const QImage decoded = decode_picture(bytes);
        ASSERT_EQ(decoded.format(), QImage::Format_ARGB32);
        int transparent = 0;
        for (int y = 0; y < decoded.height(); ++y) {
            for (int x = 0; x < decoded.width(); ++x) {
                const QRgb pixel = decoded.pixel(x, y);
                const qsizetype at = (qsizetype{y} * decoded.width() + x) * 3;
                const bool white = rgb->mid(at, 3) == QByteArray("\xFF\xFF\xFF", 3);
                // Alpha is 0 exactly when the reference pixel is pure white, in both directions.
                ASSERT_EQ(qAlpha(pixel) == 0, white) << "at " << x << ", " << y;
                if (white) {
                    ++transparent;
                } else {
                    ASSERT_EQ(qAlpha(pixel), 255);
                    // Opaque GIF pixels get no tolerance, unlike the JPEG checks.
                    ASSERT_EQ(channel_difference(pixel, *rgb, at), 0) << "at " << x << ", " << y;
                }
            }
        }
        // Neither an all-opaque nor an all-clear picture passes by accident.
        EXPECT_GT(transparent, 0);
        EXPECT_LT(transparent, item.width * item.height);
    }
}

// Copies the characters without a terminator, so "GIF89a" gives 6 bytes.
Bytes bytes_of(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A picture forged from a real one with another size in its header.
Bytes with_size_field(MediaBytes item, std::size_t at, std::uint16_t first, std::uint16_t second,
                      bool big_endian) {
    // Writes two 16-bit values at at and at + 2 in the chosen byte order. Big-endian 4000 = 0x0FA0
    // becomes 0x0F, 0xA0; little-endian 0xFFFF becomes FF FF.
    Bytes forged(item.begin(), item.end());
    const auto put = [&forged, big_endian](std::size_t where, std::uint16_t value) {
        forged[where] = static_cast<std::uint8_t>(big_endian ? value >> 8 : value);
        forged[where + 1] = static_cast<std::uint8_t>(big_endian ? value : value >> 8);
    };
    put(at, first);
    put(at + 2, second);
    return forged;
}

// Finds the first baseline start-of-frame marker, FF C0. Its height field comes 5 bytes later,
// after the marker, the 2-byte length and the precision byte, and the width follows it. So (4000,
// 6000) declares 6000 wide by 4000 high. The search starts at 2, so 0 can only mean no frame was
// found.
std::size_t frame_header_size_field(MediaBytes jpeg) {
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) return at + 5;
    return 0;
}

TEST(PictureDecoding, NoPictureFromBytesThatAreNotAPictureOrDeclareAHugeOne) {
    const MediaBytes backdrop = media_item(MediaRole::about_backdrop_picture);
    const MediaBytes banner = media_item(MediaRole::about_banner_picture);
    const std::size_t frame_size = frame_header_size_field(backdrop);
    ASSERT_NE(frame_size, 0u);
    // A fixed seed makes the garbage the same on every run, so any failure can be reproduced.
    Bytes garbage(4096);
    std::mt19937 random(7);
    for (auto& byte : garbage) byte = static_cast<std::uint8_t>(random());

    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each would otherwise be sniffed as a picture, decoded by a wrong
    // reader, or allocate gigabytes.
    const Case cases[] = {
        {"empty", {}},
        {"JPEG start-of-image marker only", {0xFF, 0xD8}},
        {"GIF signature only", bytes_of("GIF89a")},
        {"GIF signature and garbage", [&] {
             Bytes bytes = bytes_of("GIF89a");
             bytes.insert(bytes.end(), garbage.begin(), garbage.end());
             return bytes;
         }()},
        {"JPEG markers and garbage", [&] {
             Bytes bytes{0xFF, 0xD8, 0xFF};
             bytes.insert(bytes.end(), garbage.begin(), garbage.end());
             return bytes;
         }()},
        {"PNG signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0}},
        {"random bytes", garbage},
        {"the WAVE item", Bytes(media_item(MediaRole::intro_sound).begin(),
                                media_item(MediaRole::intro_sound).begin() + 4096)},
        {"JPEG declaring 6000 x 4000", with_size_field(backdrop, frame_size, 4000, 6000, true)},
        {"JPEG declaring 0 columns", with_size_field(backdrop, frame_size, 750, 0, true)},
        {"GIF declaring 65535 x 65535", with_size_field(banner, 6, 0xFFFF, 0xFFFF, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case must give a null image; what the decoder logs does not matter.
        EXPECT_TRUE(decode_picture(c.bytes).isNull());
    }
}

// Every copy lives in a buffer of its own size so that AddressSanitizer sees
// a read past its end.
TEST(PictureDecoding, DamagedCopiesGiveNoCrashAndCutOnesNoPicture) {
    // libjpeg's complaints about each damaged copy would bury the test's own output.
    QLoggingCategory::setFilterRules("qt.gui.imageio.jpeg.warning=false");
    // A fixed seed lets a failing bit flip or zeroed range be reproduced from the reported offset.
    std::mt19937 random(20240611);
    for (const PictureItem& item : kPictures) {
        SCOPED_TRACE(item.name);
        const MediaBytes bytes = media_item(item.role);

        // The cut lengths are every length from 0 to 255, then steps of a 151st of the size from
        // 256, then the lengths 1 to 4 bytes short of the whole item.
        std::vector<std::size_t> lengths;
        for (std::size_t n = 0; n < 256; ++n) lengths.push_back(n);
        for (std::size_t n = 256; n < bytes.size(); n += bytes.size() / 151) lengths.push_back(n);
        for (std::size_t back = 1; back <= 4; ++back) lengths.push_back(bytes.size() - back);
        for (const std::size_t n : lengths) {
            const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            // Even a copy one byte short must give no picture at all, not a partial one.
            EXPECT_TRUE(decode_picture(cut).isNull()) << "cut to " << n << " bytes";
        }

        // Even rounds damage the first 4096 bytes, where the headers are; odd rounds damage any
        // byte.
        const std::size_t head = std::min<std::size_t>(bytes.size(), 4096);
        // A damaged copy may decode or not. If it decodes, its area must stay within
        // kLargestPicturePixels; a crash or a sanitizer report fails the run.
        const auto damaged = [&](const char* how, std::size_t at, auto damage) {
            Bytes copy(bytes.begin(), bytes.end());
            damage(copy);
            const QImage decoded = decode_picture(copy);
            if (decoded.isNull()) return;
            // The area is multiplied in long long so that large forged sizes cannot overflow int.
            EXPECT_LE(static_cast<long long>(decoded.width()) * decoded.height(), kLargestPicturePixels)
                << how << " at " << at;
        };
        for (int round = 0; round < 120; ++round) {
            const std::size_t at = round % 2 == 0 ? random() % head : random() % bytes.size();
            // % binds tighter than <<, so this is 1 shifted by a random 0 to 7: a single bit.
            const auto bit = static_cast<std::uint8_t>(1u << random() % 8);
            damaged("bit flipped", at, [at, bit](Bytes& copy) { copy[at] ^= bit; });
        }
        for (int round = 0; round < 40; ++round) {
            const std::size_t at = round % 2 == 0 ? random() % head : random() % bytes.size();
            // The range is 1 to 256 bytes, clipped at the end of the copy. at is always below the
            // size, so the range is at least one byte.
            const std::size_t length = std::min<std::size_t>(1 + random() % 256, bytes.size() - at);
            damaged("zeroed", at, [at, length](Bytes& copy) { std::memset(copy.data() + at, 0, length); });
        }
    }
    QLoggingCategory::setFilterRules({});
}

// The icon's colours and transparency are the same artwork as the PNG that
// is installed for desktops, which Qt's own PNG reader decodes.
TEST(IconDecoding, TheIconShowsTheSameArtworkAsItsPng) {
    const QImage icon = decode_icon(application_icon());
    ASSERT_FALSE(icon.isNull());
    QImage png;
    // VIEWER_SOURCE_DIR is pasted in front as a string literal, so the PNG is read from the source
    // tree.
    ASSERT_TRUE(png.load(QStringLiteral(VIEWER_SOURCE_DIR "/resources/media/app-icon.png"), "png"));
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Premultiplied, the colour that a fully transparent pixel happens to keep does not count.
    const QImage expected = png.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage decoded = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int transparent = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(decoded.pixel(x, y), expected.pixel(x, y)) << "at " << x << ", " << y;
            if (qAlpha(decoded.pixel(x, y)) == 0) ++transparent;
        }
    }
    // The icon must contain both transparent and visible pixels.
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 32 * 32);
}

std::uint32_t read_le32(const Bytes& bytes, std::size_t at) {
    // Little-endian read; bytes 16 00 00 00 give 22. The top byte is cast first so that shifting
    // it by 24 cannot overflow a signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Writes the low length bytes of value in little-endian order. With length 2, 0xFFFF becomes FF
// FF.
void put_le(Bytes& bytes, std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> 8 * i);
}

// Copies of the icon (one 32 x 32 bitmap at the offset its single directory
// entry gives) with one field forged or the end cut off.
TEST(IconDecoding, NoIconFromADirectoryOrBitmapThatReachesPastTheBytes) {
    // The icon directory holds a type at 2 and an entry count at 4. A 16-byte entry follows at 6,
    // with its width and height bytes at +0, its byte length at +8 and its bitmap offset at +12.
    // The bitmap header gives the width at +4, the height at +8, the bits a pixel at +14, the
    // compression at +16 and the colour count at +32.
    const Bytes real(application_icon().begin(), application_icon().end());
    const std::size_t entry = 6;
    const std::size_t bitmap = read_le32(real, entry + 12);
    // Offset 22 is 6 + 16, so the bitmap follows the only entry directly. Every cut and forged
    // offset below relies on this.
    ASSERT_EQ(bitmap, 22u);
    const auto forged = [&real](std::size_t at, std::uint32_t value, int length) {
        Bytes copy = real;
        put_le(copy, at, value, length);
        return copy;
    };
    const auto cut = [&real](std::size_t size) {
        return Bytes(real.begin(), real.begin() + static_cast<std::ptrdiff_t>(size));
    };
    const auto size = static_cast<std::uint32_t>(real.size());
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A width byte of 0 in an entry means 256. A bitmap height covers the colour rows and the
    // mask, so 512 means 32 x 256 and 32 leaves no room for the mask. A PNG signature at the
    // bitmap offset marks an embedded PNG.
    const Case cases[] = {
        {"empty", {}},
        {"cut inside the directory", cut(entry + 10)},
        {"cut after the directory", cut(bitmap)},
        {"cut inside the bitmap header", cut(bitmap + 20)},
        {"cut inside the colour bits", cut(bitmap + 40 + 2048)},
        {"cut inside the mask", cut(real.size() - 1)},
        {"not an icon but a cursor", forged(2, 2, 2)},
        {"no entry", forged(4, 0, 2)},
        {"65535 entries", forged(4, 0xFFFF, 2)},
        {"bitmap offset past the end", forged(entry + 12, size, 4)},
        {"bitmap offset inside the directory", forged(entry + 12, 6, 4)},
        {"bitmap length past the end", forged(entry + 8, size, 4)},
        {"entry of 256 x 256", forged(entry, 0, 2)},
        {"bitmap of 256 x 256", forged(bitmap + 4, 256, 4)},
        {"bitmap of 32 x 256", forged(bitmap + 8, 512, 4)},
        {"bitmap height without its mask", forged(bitmap + 8, 32, 4)},
        {"entry and bitmap of 256 x 256 in the bytes of 32 x 32", [&] {
             Bytes copy = forged(entry, 0, 2);
             put_le(copy, bitmap + 4, 256, 4);
             put_le(copy, bitmap + 8, 512, 4);
             return copy;
         }()},
        {"compressed bitmap", forged(bitmap + 16, 1, 4)},
        {"16 bits a pixel", forged(bitmap + 14, 16, 2)},
        {"8 bits a pixel with 1000 colours", [&] {
             Bytes copy = forged(bitmap + 14, 8, 2);
             put_le(copy, bitmap + 32, 1000, 4);
             return copy;
         }()},
        {"embedded PNG", [&] {
             Bytes copy = real;
             const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
             std::copy(std::begin(png), std::end(png), copy.begin() + static_cast<std::ptrdiff_t>(bitmap));
             return copy;
         }()},
    };
    // Every forged or cut copy must give a null icon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decode_icon(c.bytes).isNull());
    }
    // The forgeries differ from the real icon in nothing else.
    EXPECT_FALSE(decode_icon(real).isNull());
}

}  // namespace
}  // namespace viewer
