#pragma once

// Pictures as the toolkit's own JPEG reader made them, set up as the program
// used it before it decoded with libjpeg-turbo itself: what every picture the
// program shows must still look like, pixel for pixel.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "runtime/runtime.h"

namespace viewer {

inline QImage read_with_toolkit(MediaBytes bytes) {
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    QImage picture;
    return reader.read(&picture) ? picture : QImage();
}

// Read, then smoothly stretched, as a window's background always was.
inline QImage stretched_by_toolkit(MediaBytes bytes, QSize size) {
    return read_with_toolkit(bytes).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace viewer
