#pragma once

#include <QImage>

#include "runtime/runtime.h"

namespace viewer {

// Decodes a JPEG or GIF picture from its bytes, told apart by their first
// bytes alone.  The size is the JPEG frame header's or the GIF logical
// screen's; GIF pictures come out as ARGB with their transparent pixels
// kept.  Anything else, a cut-off file, a picture whose marker or block
// structure is broken, or one larger than kLargestPicturePixels, gives a
// null image.
QImage decode_picture(MediaBytes bytes);

// Decodes the first picture of an icon file.  The directory and every
// uncompressed bitmap it lists (with its colour table and both masks) must
// lie within the bytes; an entry of another kind, such as an embedded PNG,
// or a picture above 256 pixels a side gives a null image.
QImage decode_icon(MediaBytes bytes);

// The largest picture that decoding accepts, in pixels: far above the
// program's own pictures, far below what a forged header could ask for.
inline constexpr long long kLargestPicturePixels = 16LL * 1024 * 1024;

}  // namespace viewer
