/*
 * Replaces what the mix reads, turning a null ring or tap into an empty slot.
 */
#include "audio/mix/MixState.h"

namespace pellavo {

void MixState::setGuestRing(std::shared_ptr<AudioRing> ring) {
  if (ring) guestRing_.set(std::move(ring));
  else guestRing_.clear();
}

void MixState::setVoiceTap(VoiceTap tap) {
  // An empty function kept in the slot would throw when the mix called it.
  if (tap) voiceTap_.set(std::move(tap));
  else voiceTap_.clear();
}

void MixState::reclaim() {
  entries_.reclaim();
  guestRing_.reclaim();
  voiceTap_.reclaim();
}

std::shared_ptr<AudioRing> MixState::guestRing() const {
  const auto ring = guestRing_.read();
  return ring ? *ring : nullptr;
}

}  // namespace pellavo
