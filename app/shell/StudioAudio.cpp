#include "app/shell/StudioAudio.h"

#include "audio/engine/AudioCenter.h"

namespace pellavo {

bool StudioAudio::masterMuted() const { return audio_.masterMuted(); }
void StudioAudio::toggleMasterMute() { audio_.toggleMasterMute(); }
// Only the shell's start task starts the engine, never a command-line mode.
void StudioAudio::startWhenReady() { audio_.startWhenReady(); }

}  // namespace pellavo
