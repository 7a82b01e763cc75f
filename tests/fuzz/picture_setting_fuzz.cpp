// libFuzzer entry for what happens to a decoded picture when it is set: a
// window stretches it over its client area, a picture button keys out its
// transparent colour.  The input gives the picture's size (1 x 1 up to the
// decoder's limit, any shape a JPEG or GIF can have), its pixel format and
// pixels, the client and button sizes and the key colour; no input may
// crash either step, the stretched picture must cover the client area, and
// keying must clear exactly the key's pixels.

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "description/window_description.h"
#include "runtime/qt/built_window.h"
#include "runtime/qt/controls.h"
#include "runtime/qt/picture_decoder.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint32_t take(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
        return value;
    }
    const std::uint8_t* rest() const { return data_ + at_; }
    std::size_t rest_size() const { return size_ - std::min(at_, size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A number from 1 to limit whose order of magnitude is as likely small as
// large, so that 65535 x 256 comes up as readily as 4096 x 4096.
long long side(Input& input, long long limit) {
    const int magnitude = static_cast<int>(input.take(1) % 17);
    const long long below = std::min(limit, 1LL << magnitude);
    return 1 + static_cast<long long>(input.take(4)) % below;
}

// The formats that decoding gives: colour and grey JPEGs, and GIFs.
constexpr QImage::Format kDecodedFormats[] = {QImage::Format_RGB32, QImage::Format_Grayscale8,
                                              QImage::Format_ARGB32};

struct Picture {
    QImage image;
    bool uniform;
};

Picture picture_from(Input& input) {
    const QImage::Format format = kDecodedFormats[input.take(1) % std::size(kDecodedFormats)];
    // JPEG and GIF store each side in 16 bits.  Pictures above a megapixel,
    // up to the decoder's limit, take seconds each under the sanitizers, so
    // only one input in sixteen may ask for one.
    constexpr long long kLongestSide = 65535;
    const long long area = input.take(1) % 16 == 0 ? viewer::kLargestPicturePixels : 1LL << 20;
    const long long width = side(input, std::min(kLongestSide, area));
    const long long height = side(input, std::min(kLongestSide, area / width));
    const bool uniform = input.take(1) % 4 == 0;
    QImage picture(static_cast<int>(width), static_cast<int>(height), format);
    if (picture.isNull()) std::abort();
    // The rest of the input, repeated, gives the pixels; a uniform picture
    // repeats its first pixel only.  Each copy doubles what is filled, so
    // that the largest picture fills in a few dozen copies.
    const std::size_t pixel_bytes = static_cast<std::size_t>(picture.depth() / 8);
    const std::size_t pattern = uniform ? pixel_bytes : std::max<std::size_t>(input.rest_size(), 1);
    std::uint8_t* bytes = picture.bits();
    const auto total = static_cast<std::size_t>(picture.sizeInBytes());
    for (std::size_t i = 0; i < std::min(pattern, total); ++i)
        bytes[i] = input.rest_size() == 0 ? 0 : input.rest()[i % input.rest_size()];
    if (uniform && format == QImage::Format_ARGB32) bytes[3] = 0xFF;
    for (std::size_t filled = pattern; filled < total; filled *= 2)
        std::memcpy(bytes + filled, bytes, std::min(filled, total - filled));
    return {picture, uniform};
}

// Calls check(x, y) on at most about 65536 pixels spread evenly over the
// area, the last one included, which keeps the largest pictures fast.
template <typename Check>
void sample(QSize area, Check check) {
    const long long pixels = static_cast<long long>(area.width()) * area.height();
    const long long step = std::max(1LL, pixels / 65536);
    const auto check_at = [&](long long at) {
        check(static_cast<int>(at % area.width()), static_cast<int>(at / area.width()));
    };
    for (long long at = 0; at < pixels; at += step) check_at(at);
    check_at(pixels - 1);
}

// A window stretches the picture over its client area: with a uniform
// opaque picture every client pixel shows its colour, give or take the
// rounding of smooth scaling.
void stretch(const QImage& picture, bool uniform, QSize client) {
    static const viewer::WindowDescription description{
        .width = 855, .height = 563, .frame_style = viewer::FrameStyle::main};
    viewer::BuiltWindow window(description, nullptr, nullptr);
    window.setFixedSize(client);
    window.set_background(picture);
    QImage shown(client, QImage::Format_RGB32);
    window.render(&shown);
    const QRgb colour = picture.pixel(0, 0);
    if (!uniform || qAlpha(colour) != 255) return;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    sample(client, [&](int x, int y) {
        const QRgb pixel = shown.pixel(x, y);
        if (!near(qRed(pixel), qRed(colour)) || !near(qGreen(pixel), qGreen(colour)) ||
            !near(qBlue(pixel), qBlue(colour)))
            std::abort();
    });
}

// A picture button shows the picture centred on itself, cut to its own
// size, with the key colour's pixels cleared.
void key(const QImage& picture, viewer::ColourWord key_colour, QSize button_size) {
    viewer::PictureButton button(key_colour, nullptr);
    button.resize(button_size);
    button.set_picture(picture);
    QImage shown(button_size, QImage::Format_ARGB32);
    shown.fill(Qt::transparent);
    button.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb keyed = qRgb(key_colour.red(), key_colour.green(), key_colour.blue());
    const QPoint offset((button_size.width() - picture.width()) / 2, (button_size.height() - picture.height()) / 2);
    sample(button_size, [&](int x, int y) {
        const QPoint at = QPoint(x, y) - offset;
        const QRgb out = shown.pixel(x, y);
        if (!picture.rect().contains(at)) {
            if (qAlpha(out) != 0) std::abort();
            return;
        }
        const QRgb in = picture.pixel(at);
        const bool cleared = qAlpha(in) == 0 || (!key_colour.is_default() && (in | 0xFF000000u) == keyed);
        if (cleared != (qAlpha(out) == 0)) std::abort();
        if (!cleared && qAlpha(in) == 255 && out != in) std::abort();
    });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    // What Qt sets up once and keeps would otherwise be taken for a leak of the first input.
    QImage warm_up(3, 3, QImage::Format_ARGB32);
    warm_up.fill(Qt::white);
    stretch(warm_up, false, QSize(5, 5));
    key(warm_up, viewer::ColourWord{0x00FFFFFF}, QSize(5, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    // Client areas and buttons up to a little above the largest window's.
    const auto size_up_to_1024 = [&input] {
        const int width = static_cast<int>(1 + input.take(2) % 1024);
        return QSize(width, static_cast<int>(1 + input.take(2) % 1024));
    };
    const QSize client = size_up_to_1024();
    const QSize button = size_up_to_1024();
    const std::uint32_t key_word = input.take(4);
    const viewer::ColourWord key_colour{key_word % 4 == 0 ? viewer::kDefaultColour.value : key_word & 0x00FFFFFF};
    const Picture picture = picture_from(input);
    stretch(picture.image, picture.uniform, client);
    key(picture.image, key_colour, button);
    // Widgets hand some of their parts to deleteLater, and no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
