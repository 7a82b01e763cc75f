#pragma once

#include <xcb/xcb.h>

namespace viewer {

// The toolkit's own connection to the X server, or nullptr when the
// toolkit runs on another platform.
xcb_connection_t* x11_connection();

}  // namespace viewer
