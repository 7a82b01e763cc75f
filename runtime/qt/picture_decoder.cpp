#include "runtime/qt/picture_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <array>

namespace viewer {
namespace {

const char* picture_format(MediaBytes bytes) {
    constexpr std::array<std::uint8_t, 3> jpeg{0xFF, 0xD8, 0xFF};
    constexpr std::array<std::uint8_t, 6> gif89{'G', 'I', 'F', '8', '9', 'a'};
    constexpr std::array<std::uint8_t, 6> gif87{'G', 'I', 'F', '8', '7', 'a'};
    auto starts_with = [bytes](const auto& magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (starts_with(jpeg)) return "jpeg";
    if (starts_with(gif89) || starts_with(gif87)) return "gif";
    return nullptr;
}

}  // namespace

QImage decode_picture(MediaBytes bytes) {
    const char* format = picture_format(bytes);
    if (format == nullptr) return {};
    // fromRawData reads the item in place; the buffer never writes to it.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    QImage picture;
    if (!reader.read(&picture)) return {};
    return picture;
}

}  // namespace viewer
