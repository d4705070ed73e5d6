/*
 * Stores whether the live section opens on the guests and signals only real changes.
 */
#include "studio/sidepanel/LiveRoute.h"

namespace pellavo {

void LiveRoute::setGuests(bool guests) {
  if (guests == guests_) return;
  guests_ = guests;
  emit guestsChanged();
}

}  // namespace pellavo
