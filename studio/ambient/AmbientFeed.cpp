/*
 * Holds the newest picture as a tightly packed copy, along with a count of viewers, both guarded
 * by one mutex. Publishing copies the pixels before it takes the lock, so readers wait only for
 * the swap. Readers get their own copy.
 */
#include "studio/ambient/AmbientFeed.h"

#include <cstring>

namespace pellavo {

void AmbientFeed::publish(const uint8_t* bgra, int width, int height, int bytesPerRow) {
  if (!bgra || width <= 0 || height <= 0) return;
  const size_t row = static_cast<size_t>(width) * 4;
  const size_t stride = bytesPerRow > 0 ? static_cast<size_t>(bytesPerRow) : row;
  Snapshot snapshot;
  snapshot.width = width;
  snapshot.height = height;
  snapshot.bytes.resize(row * static_cast<size_t>(height));
  // Row padding is dropped: at width 100 and 512 bytes a row, 400 are kept.
  for (int y = 0; y < height; ++y) std::memcpy(snapshot.bytes.data() + row * y, bgra + stride * y, row);
  std::lock_guard guard(lock_);
  snapshot.generation = ++generation_;
  ready_ = std::move(snapshot);
}

std::optional<AmbientFeed::Snapshot> AmbientFeed::ready() const {
  std::lock_guard guard(lock_);
  return ready_;
}

int AmbientFeed::viewers() const {
  std::lock_guard guard(lock_);
  return viewers_;
}

void AmbientFeed::join() {
  std::lock_guard guard(lock_);
  ++viewers_;
}

void AmbientFeed::leave() {
  std::lock_guard guard(lock_);
  if (viewers_ > 0) --viewers_;
  if (viewers_ == 0) ready_.reset();
}

}  // namespace pellavo
