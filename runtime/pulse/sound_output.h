#pragma once

#include <memory>

#include "runtime/runtime.h"

namespace viewer {

// Plays RIFF WAVE sounds held in memory, one at a time, through the sound
// server, reading the sample frames in place.  The frames are fed from the
// sound server library's own thread, so nothing that the GUI thread does
// can starve the sound, and nothing here ever waits for the server: without
// one, or with one that never answers, the sound is simply not heard.
// Destroying the output stops the sound at once.
class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts the sound in place of any sound still playing and returns at
    // once.  False when the bytes are not a sound that the output plays (the
    // old sound is stopped all the same); true says only that the sound was
    // handed on, not that a server will play it.  The bytes must stay valid
    // while it plays.
    bool play(MediaBytes wave, bool repeat);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace viewer
