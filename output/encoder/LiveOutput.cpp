/*
 * Guards two shared encoder slots with one mutex and hands out shared_ptr copies, so a reader
 * keeps the encoder it fetched alive even if a setter replaces it meanwhile.
 */
#include "output/encoder/LiveOutput.h"

#include "output/encoder/LiveEncoder.h"

#include <utility>

namespace pellavo {

std::shared_ptr<LiveEncoder> LiveOutput::encoder() const {
  std::lock_guard guard(lock_);
  return encoder_;
}

void LiveOutput::setEncoder(std::shared_ptr<LiveEncoder> encoder) {
  std::shared_ptr<LiveEncoder> previous;  // released after the lock
  // Must come after `previous`: locals are destroyed in reverse order, so the lock opens before an
  // old encoder's destructor can run.
  std::lock_guard guard(lock_);
  previous = std::exchange(encoder_, std::move(encoder));
}

std::shared_ptr<LiveEncoder> LiveOutput::recording() const {
  std::lock_guard guard(lock_);
  return recording_;
}

void LiveOutput::setRecording(std::shared_ptr<LiveEncoder> encoder) {
  std::shared_ptr<LiveEncoder> previous;  // released after the lock
  std::lock_guard guard(lock_);
  previous = std::exchange(recording_, std::move(encoder));
}

bool LiveOutput::portrait() const {
  std::lock_guard guard(lock_);
  return encoder_ && encoder_->portrait();
}

std::optional<int64_t> LiveOutput::skipped() const {
  // Stays empty until an encoder reports a count, so none is told apart from 0; none and 3 give 3.
  std::optional<int64_t> total;
  // Asked outside the lock: each encoder answers on its own queue.
  for (const auto& encoder : {this->encoder(), recording()})
    if (const auto count = encoder ? encoder->maxSkipped() : std::nullopt) total = total.value_or(0) + *count;
  return total;
}

}  // namespace pellavo
