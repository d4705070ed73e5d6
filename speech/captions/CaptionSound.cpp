#include "speech/captions/CaptionSound.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

void CaptionSound::restart(int64_t pass) {
  std::lock_guard guard(lock_);
  pass_ = pass;
  first_ = 0;
  samples_.clear();
}

void CaptionSound::append(int64_t pass, const float* samples, size_t count, double heard) {
  std::lock_guard guard(lock_);
  if (pass != pass_) return;
  samples_.insert(samples_.end(), samples, samples + count);
  // The sound not heard yet, and what is kept before it, within the most.
  const double unheard = std::clamp(double(first_ + int64_t(samples_.size())) / kRate - heard, 0.0, kMostSeconds);
  const auto kept = static_cast<size_t>(std::min(kKeptSeconds + unheard, kMostSeconds) * kRate);
  // Dropped in steps of a quarter, so that the copy is rare.
  if (samples_.size() > kept + kept / 4) {
    const size_t drop = samples_.size() - kept;
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(drop));
    first_ += static_cast<int64_t>(drop);
  }
}

std::vector<float> CaptionSound::take(const CaptionSpan& span, double margin) const {
  std::lock_guard guard(lock_);
  if (!span.valid() || span.pass != pass_) return {};
  const auto at = [&](double seconds) {
    const auto index = static_cast<int64_t>(std::llround(seconds * kRate)) - first_;
    return std::clamp<int64_t>(index, 0, static_cast<int64_t>(samples_.size()));
  };
  // Its start already dropped: the words are no longer all there.
  if (static_cast<int64_t>(std::llround(span.start * kRate)) < first_) return {};
  const int64_t from = at(span.start - margin);
  const int64_t to = at(span.end + margin);
  if (to <= from) return {};
  return {samples_.begin() + from, samples_.begin() + to};
}

}  // namespace pellavo
