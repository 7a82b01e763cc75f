#pragma once

#include <memory>

#include "runtime/runtime.h"

namespace viewer {

// Plays RIFF WAVE sounds held in memory, one at a time, on the default
// audio device.  Without a device it plays nothing and says so by its result.
class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the sound and returns at once.
    bool play(MediaBytes wave, bool repeat);

private:
    struct Playing;
    std::unique_ptr<Playing> playing_;
};

}  // namespace viewer
