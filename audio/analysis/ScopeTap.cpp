#include "audio/analysis/ScopeTap.h"

#include "platform/MediaClock.h"

namespace pellavo {

void ScopeTap::write(const float* /*samples*/, int64_t /*frames*/) noexcept {
  lastWrite_.store(MediaClock::now(), std::memory_order_relaxed);
}

}  // namespace pellavo
