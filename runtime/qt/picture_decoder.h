#pragma once

#include <QImage>

#include "runtime/runtime.h"

namespace viewer {

// Decodes a JPEG or GIF picture from its bytes, told apart by their first
// bytes alone.  Anything else, or a picture that cannot be decoded, gives a
// null image.
QImage decode_picture(MediaBytes bytes);

}  // namespace viewer
