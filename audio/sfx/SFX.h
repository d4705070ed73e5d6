#pragma once
// Sound effects and music beds, as far as the mix needs them: one call per
// mixed block that adds whatever is playing. The players themselves come with
// the sound-effects subsystem; until then nothing plays.

#include <cstdint>

namespace pellavo {

class SFX {
 public:
  static SFX& shared();
  // Adds the playing effects and beds into `buffer` (interleaved stereo,
  // `frames` frames). Real-time safe: never waits for a busy player.
  void mixInto(float* buffer, int64_t frames) noexcept;
};

}  // namespace pellavo
