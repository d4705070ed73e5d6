/*
 * Holds back a change of speaker until one key has led long enough; silence zeroes the count but
 * keeps the candidate.
 */
#include "audio/guestline/GuestTalk.h"

namespace pellavo {

void GuestTalk::update(const Level* levels, int count, int64_t frames) {
  int picked = -1;
  float loudest = kSilence;
  for (int i = 0; i < count; ++i) {
    if (levels[i].level > loudest) {
      loudest = levels[i].level;
      picked = i;
    }
  }
  if (picked < 0) {
    held = 0;
    return;
  }
  const int key = levels[picked].key;
  if (key == current.load(std::memory_order_relaxed)) {
    candidate = -1;
    held = 0;
    return;
  }
  if (key == candidate) held += frames;
  else {
    candidate = key;
    held = frames;
  }
  // With blocks of 480 frames, the thirtieth in a row reaches 14400 and switches.
  if (held < kHoldFrames) return;
  current.store(key, std::memory_order_relaxed);
  candidate = -1;
  held = 0;
}

}  // namespace pellavo
