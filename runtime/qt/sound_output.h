#pragma once

#include <memory>

#include "runtime/runtime.h"

namespace viewer {

// Plays RIFF WAVE sounds held in memory, one at a time, on the default
// audio device, reading the sample frames in place.  Without a device, or
// with a sound that is not a plain PCM WAVE the device takes, it plays
// nothing and says so by its result.  Destroying the output stops the sound
// at once.
class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the sound in place of any sound still playing and returns at
    // once; the sound plays on while the event loop runs.  The bytes must
    // stay valid while it plays.
    bool play(MediaBytes wave, bool repeat);

private:
    struct Playing;
    std::unique_ptr<Playing> playing_;
};

}  // namespace viewer
