/*
 * Keeps count_ beside the two positions, since r_ equals w_ both when the ring is empty and when
 * it is full.
 */
#include "speech/captions/CaptionRing.h"

#include <algorithm>
#include <cstring>

namespace pellavo {

void CaptionRing::write(const float* frames, int64_t count) {
  Guard guard(lock_);
  for (int64_t i = 0; i < count; ++i) {
    buf_[w_] = (frames[2 * i] + frames[2 * i + 1]) * 0.5f;
    w_ = (w_ + 1) % kCapacity;
    if (count_ < kCapacity) ++count_;
    else r_ = (r_ + 1) % kCapacity;
  }
}

int64_t CaptionRing::read(float* out, int64_t wanted) {
  Guard guard(lock_);
  const int64_t n = std::min(wanted, count_);
  // Copies in two parts where the samples wrap: from 190000, a read of 4800 takes 2000 at the end
  // and 2800 from the start.
  const int64_t first = std::min(n, kCapacity - r_);
  std::memcpy(out, buf_.get() + r_, sizeof(float) * first);
  std::memcpy(out + first, buf_.get(), sizeof(float) * (n - first));
  r_ = (r_ + n) % kCapacity;
  count_ -= n;
  return n;
}

void CaptionRing::empty() {
  Guard guard(lock_);
  r_ = w_ = count_ = 0;
}

int64_t CaptionRing::count() {
  Guard guard(lock_);
  return count_;
}

}  // namespace pellavo
