#pragma once
// What the interaction centre (main thread), the compositor's overlay (its
// queues) and the engines' queues read and write of each other: the placed
// runs the overlay draws, when the tall picture last asked for them (an
// engine renders its tall view only while it is wanted), and the record that
// hands the runs' lines to a recording take. The centre makes one
// and hands it on in a shared_ptr, so that no reader outlives it; the 3D host
// hands the same one to the engines it makes. Lock order: an engine's lock,
// then this one; never the other way round.

#include "onair/interactions/InteractionRecord.h"
#include "engine/sceneedits/InteractionPlace.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pellavo::interaction {

class InteractionEngine;

struct InteractionExchange {
  std::mutex lock;
  // Under the lock.
  std::vector<std::pair<InteractionPlace, std::shared_ptr<InteractionEngine>>> placed;
  double tallWantedAt = -100;  // media-clock seconds
  InteractionRecord record;  // its own lock
};

}  // namespace pellavo::interaction
