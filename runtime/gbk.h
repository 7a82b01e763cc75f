#pragma once

#include <string>
#include <string_view>

namespace viewer {

// Decodes GBK (code page 936) to UTF-8.  A byte sequence that is not GBK
// becomes U+FFFD, so a broken text still shows and never stops a window.
std::string gbk_to_utf8(std::string_view gbk);

}  // namespace viewer
