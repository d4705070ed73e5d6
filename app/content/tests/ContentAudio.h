#pragma once
// The audio engine of a content test process: the stage's side panel shows
// it, and the sync measurement behind the content's banner, made once for the
// process, writes into it. Made on first use and kept to the process's end,
// as the studio keeps its own.

#include "audio/engine/AudioCenter.h"
#include "studio/mixer/AVSyncCenter.h"

namespace pellavo::test {

inline AudioCenter& contentAudio() {
  static AudioCenter* audio = [] {
    auto* made = new AudioCenter;
    AVSyncCenter::studioAudio() = made;
    return made;
  }();
  return *audio;
}

}  // namespace pellavo::test
