/*
 * Keeps a fixed table of looping beds that the owner and the real-time mix share under one lock.
 * set() fills a free slot or retargets a live bed, and mix() moves each loop's level towards the
 * target frame by frame. A stopped bed gives up its slot only when mix() has brought it to
 * silence, so slots come free only while mixing goes on. The owner's calls wait for the lock;
 * mix() does not.
 */
#include "audio/sfx/BedMixer.h"

#include "support/LogLine.h"

#include <algorithm>
#include <mutex>

namespace pellavo {

namespace {
// Level change per frame for a full fade at 48 kHz: 0.5 s gives 1/24000. The 0.02 s floor turns a
// zero fade into 1/960 instead of a division by zero.
float perSample(double seconds) { return static_cast<float>(1.0 / (std::max(seconds, 0.02) * 48000.0)); }
}  // namespace

// Call with lock_ held. Faded beds keep their key, so `live` must be tested too.
BedMixer::Bed* BedMixer::find(const QString& key) {
  for (auto& b : beds_)
    if (b.live && b.key == key) return &b;
  return nullptr;
}

bool BedMixer::set(const QString& key, std::vector<Loop> loops, bool on, double fadeIn, double fadeOut) {
  if (loops.size() > kMaxLoops) loops.resize(kMaxLoops);
  auto fresh = std::make_shared<const std::vector<Loop>>(std::move(loops));
  std::shared_ptr<const std::vector<Loop>> dropped;  // freed after the lock, on this thread
  std::lock_guard hold(lock_);
  if (Bed* b = find(key)) {
    // A live bed keeps its loops and rise rates; the `loops` and `fadeIn` passed here are ignored.
    b->target = on ? 1.0f : 0.0f;
    b->down = perSample(fadeOut);
    return true;
  }
  if (!on) return false;
  auto slot = std::find_if(beds_.begin(), beds_.end(), [](const Bed& b) { return !b.live; });
  if (slot == beds_.end()) {
    logLine(QStringLiteral("[sfx] müzik yatağı yeri kalmadı: %1").arg(key));
    return false;
  }
  // Without this move, assigning the slot below would free the old samples under the lock.
  dropped = std::move(slot->loops);
  Bed b;
  b.key = key;
  b.live = true;
  b.target = 1.0f;
  b.down = perSample(fadeOut);
  for (size_t i = 0; i < fresh->size(); ++i) {
    const Loop& l = (*fresh)[i];
    const int64_t length = static_cast<int64_t>(std::min(l.left.size(), l.right.size()));
    // An empty loop draws from 0 to 0, which keeps the range valid.
    b.pos[i] = l.fromStart ? 0 : std::uniform_int_distribution<int64_t>(0, std::max<int64_t>(1, length) - 1)(random_);
    b.up[i] = perSample(l.attack.value_or(fadeIn));
  }
  b.loops = std::move(fresh);
  *slot = std::move(b);
  return true;
}

void BedMixer::mix(float* left, float* right, int stride, int64_t n, float volume) noexcept {
  std::unique_lock hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  for (auto& b : beds_) {
    if (!b.live) continue;
    const auto& loops = *b.loops;
    float highest = 0;
    for (size_t i = 0; i < loops.size(); ++i) {
      const Loop& l = loops[i];
      const int64_t length = static_cast<int64_t>(std::min(l.left.size(), l.right.size()));
      if (length == 0) continue;
      int64_t k = b.pos[i] % length;
      float level = b.level[i];
      for (int64_t f = 0; f < n; ++f) {
        // Both directions land exactly on the target, so a fade-out reaches a true 0 for the test
        // after the loops.
        if (b.target > level) level = std::min(level + b.up[i], b.target);
        else if (level - b.down >= b.target) level -= b.down;
        else level = b.target;
        // Squaring shapes the fade: level 0.5 plays at a quarter of the gain.
        const float g = level * level * l.gain * volume;
        left[f * stride] += l.left[k] * g;
        right[f * stride] += l.right[k] * g;
        if (++k == length) k = 0;
      }
      b.pos[i] = k;
      b.level[i] = level;
      highest = std::max(highest, level);
    }
    if (highest <= 0 && b.target <= 0) b.live = false;
  }
}

std::optional<BedMixer::View> BedMixer::view(const QString& key) {
  std::lock_guard hold(lock_);
  const Bed* b = find(key);
  if (!b) return std::nullopt;
  View v{b->target, b->down, {}, {}, {}};
  for (size_t i = 0; i < b->loops->size(); ++i) {
    v.level.push_back(b->level[i]);
    v.up.push_back(b->up[i]);
    v.pos.push_back(b->pos[i]);
  }
  return v;
}

int BedMixer::playingCount() {
  std::lock_guard hold(lock_);
  return static_cast<int>(std::count_if(beds_.begin(), beds_.end(), [](const Bed& b) { return b.live; }));
}

}  // namespace pellavo
