#pragma once

// Every request that the program's own code makes of the run time.  The
// program holds no toolkit type: it names windows by their descriptions,
// controls by their window and name, and hands media over as byte blocks
// that stay valid for the whole run.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace viewer {

struct WindowDescription;

using MediaBytes = std::span<const std::uint8_t>;

class Runtime {
public:
    virtual ~Runtime() = default;

    // Builds the window and calls its created handler; returns once the
    // window is up, without waiting for it to close.
    virtual void load_startup_window(const WindowDescription& window) = 0;

    // Delivers events until the start-up window has been closed.  The value
    // is kept as the program's exit status.
    virtual void run_message_loop(std::int32_t value) = 0;

    // Ends the process with the value given to the message loop.
    virtual void end_program() = 0;

    // Builds the window and calls its created handler.  In dialog mode the
    // request returns only once the user has closed the window, and the
    // other windows take no input meanwhile.  parent == nullptr leaves the
    // choice of owner to the run time.
    virtual bool load_window(const WindowDescription& window, const WindowDescription* parent,
                             bool dialog_mode) = 0;

    // Decodes the picture and stretches it over the window's client area.
    virtual bool set_window_picture(const WindowDescription& window, MediaBytes picture) = 0;

    virtual bool set_picture_button_picture(const WindowDescription& window, std::string_view button_name,
                                            MediaBytes picture) = 0;

    // Starts a RIFF WAVE sound and returns at once.  repeat left out means
    // the sound plays once.
    virtual bool play_sound(MediaBytes sound, std::optional<bool> repeat) = 0;

    // A numbered command of the auxiliary library.
    virtual std::int32_t auxiliary_command(std::int32_t command, std::int32_t argument) = 0;
};

}  // namespace viewer
