#pragma once
// The audio engine of a content test process, which the stage's side panel
// shows, and the sync measurement over it behind the content's banner. Made
// on first use and kept to the process's end, as the studio keeps its own.

#include "audio/engine/AudioCenter.h"
#include "engine/frames/FrameStore.h"
#include "studio/mixer/AVSyncCenter.h"
#include "support/Defaults.h"

namespace pellavo::test {

inline AudioCenter& contentAudio() {
  static AudioCenter* audio = new AudioCenter(Defaults::shared());
  return *audio;
}

// The pictures the content tests' sync centre watches.
inline FrameStore& contentFrames() {
  static FrameStore* frames = new FrameStore;
  return *frames;
}

inline AVSyncCenter& contentSync() {
  static AVSyncCenter* sync = new AVSyncCenter(contentAudio(), Defaults::shared(), contentFrames());
  return *sync;
}

}  // namespace pellavo::test
