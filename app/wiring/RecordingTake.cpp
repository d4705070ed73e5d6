/*
 * Follows the take being recorded by wrapping the record centre's attach hook, still calling the
 * hook set before, and hands that take out under a lock.
 */
#include "app/wiring/RecordingTake.h"
#include "app/wiring/UnderLock.h"

#include "engine/recording/RecordCenter.h"

namespace pellavo {

void RecordingTake::watch(RecordCenter& record) {
  record.setAttachTake([inner = record.attachTake(), state = state_](const std::shared_ptr<Take>& take) {
    std::function<void()> detach = inner ? inner(take) : std::function<void()>{};
    {
      std::lock_guard guard(state->lock);
      state->take = take;
    }
    return [detach, state, weak = std::weak_ptr<Take>(take)] {
      {
        std::lock_guard guard(state->lock);
        // A newer take may already have replaced this one and must then stay.
        if (state->take.lock() == weak.lock()) state->take.reset();
      }
      if (detach) detach();
    };
  });
}

std::shared_ptr<Take> RecordingTake::current() const {
  return underLock(state_->lock, [this] { return state_->take.lock(); });
}

}  // namespace pellavo
