/*
 * Each override appends one Request that names the call in `what` and fills only the fields that
 * call carries, so a test can compare the whole sequence in `requests`. The requests that return
 * bool give back the negation of `fail`, and auxiliary_command gives -1 while failing and 1
 * otherwise. load_startup_window, run_message_loop and end_program return nothing and are recorded
 * the same way whatever `fail` says. Window, parent and byte pointers are stored as given, so they
 * mean something only while the caller's descriptions and media still live.
 */
#pragma once

// A run time that builds nothing and writes down every request it is given,
// so that tests can check which requests a handler makes, with what, and in
// which order.  It can be told to fail any request.

#include <optional>
#include <string>
#include <vector>

#include "description/window_description.h"
#include "runtime/runtime.h"

namespace viewer {

// Fields a call does not carry keep these defaults, so a play_sound given no repeat records an
// empty flag, unlike one given false.
struct Request {
    std::string what{};
    const WindowDescription* window = nullptr;
    const WindowDescription* parent = nullptr;
    std::string control{};
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    // run_message_loop's value or auxiliary_command's command; `argument` is filled only by
    // auxiliary_command.
    std::int64_t value = 0;
    std::int64_t argument = 0;
    // load_window's dialog_mode or play_sound's repeat.
    std::optional<bool> flag{};
};

class RecordingRuntime : public Runtime {
public:
    std::vector<Request> requests;
    bool fail = false;  // every request reports failure

    void load_startup_window(const WindowDescription& window) override {
        requests.push_back({.what = "load_startup_window", .window = &window});
    }
    void run_message_loop(std::int32_t value) override {
        requests.push_back({.what = "run_message_loop", .value = value});
    }
    void end_program() override { requests.push_back({.what = "end_program"}); }
    bool load_window(const WindowDescription& window, const WindowDescription* parent, bool dialog_mode) override {
        requests.push_back({.what = "load_window", .window = &window, .parent = parent, .flag = dialog_mode});
        return !fail;
    }
    bool set_window_picture(const WindowDescription& window, MediaBytes picture) override {
        requests.push_back(
            {.what = "set_window_picture", .window = &window, .bytes = picture.data(), .size = picture.size()});
        return !fail;
    }
    bool set_picture_button_picture(const WindowDescription& window, std::string_view button,
                                    MediaBytes picture) override {
        requests.push_back({.what = "set_picture_button_picture", .window = &window, .control = std::string(button),
                            .bytes = picture.data(), .size = picture.size()});
        return !fail;
    }
    bool play_sound(MediaBytes sound, std::optional<bool> repeat) override {
        requests.push_back({.what = "play_sound", .bytes = sound.data(), .size = sound.size(), .flag = repeat});
        return !fail;
    }
    std::int32_t auxiliary_command(std::int32_t command, std::int32_t argument) override {
        requests.push_back({.what = "auxiliary_command", .value = command, .argument = argument});
        // Returns -1 while `fail` is set and 1 otherwise, whatever the command.
        return fail ? -1 : 1;
    }
};

}  // namespace viewer
