#include "runtime/qt/sound_output.h"

namespace viewer {

struct SoundOutput::Playing {};

SoundOutput::SoundOutput() = default;
SoundOutput::~SoundOutput() = default;

bool SoundOutput::play(MediaBytes, bool) {
    return false;
}

}  // namespace viewer
