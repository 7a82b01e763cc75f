#pragma once

#include <string_view>

#include "windows/control_kinds.h"

namespace viewer {

// The face name of a font record, as GBK bytes: everything before the first
// NUL of its 32 bytes.  Bytes after that NUL are leftovers and never part of it.
std::string_view face_name(const FontRecord& font);

}  // namespace viewer
