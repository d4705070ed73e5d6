#include "app/shell/StudioAudio.h"

#include "audio/engine/AudioCenter.h"

namespace pellavo {

// The engine is made on first use, never by a command-line mode.
StudioAudio::StudioAudio() = default;

bool StudioAudio::masterMuted() const { return AudioCenter::shared().masterMuted(); }
void StudioAudio::toggleMasterMute() { AudioCenter::shared().toggleMasterMute(); }
void StudioAudio::startWhenReady() { AudioCenter::shared().startWhenReady(); }

}  // namespace pellavo
