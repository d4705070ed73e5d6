/*
 * Turns a look's grade into table data in two stages: the grade is run over the identity lattice,
 * then the result is blended with the identity for the requested step. Both stages are cached by
 * look id, so a look whose grade changes under the same id keeps its old cube until forget is
 * called. cube holds the lock only for lookups and inserts; threads that build the same entry at
 * once end up using the one stored first. The identity is written only in the constructor, so it
 * is read without the lock.
 */
#include "vision/looks/LookCubes.h"

#include <cmath>
#include <cstring>

namespace pellavo {

LookCubes& LookCubes::shared() {
  static LookCubes cubes;
  return cubes;
}

LookCubes::LookCubes() : identity_(4 * kEntries) {
  for (int b = 0; b < kSize; ++b) {
    for (int g = 0; g < kSize; ++g) {
      for (int r = 0; r < kSize; ++r) {
        // For r = 1, g = 2, b = 3 the entry is 1 + 64 + 3072 = 3137, which starts at float 12548.
        float* e = identity_.data() + 4 * (r + kSize * g + kSize * kSize * b);
        e[0] = r / 31.0f;
        e[1] = g / 31.0f;
        e[2] = b / 31.0f;
        e[3] = 1;
      }
    }
  }
}

int LookCubes::amountStep(double amount) {
  // The negated test also catches NaN.
  if (!(amount >= 0)) return 0;
  return static_cast<int>(std::round(std::min(amount, 1.0) * 20));
}

std::vector<float> LookCubes::fullCube(const Look& look) const {
  std::vector<float> cube = identity_;
  if (!look.grade) return cube;
  for (int i = 0; i < kEntries; ++i) {
    float* e = cube.data() + 4 * i;
    const LookRGB out = look.grade({e[0], e[1], e[2]});
    e[0] = out[0];
    e[1] = out[1];
    e[2] = out[2];
  }
  return cube;
}

QByteArray LookCubes::cube(const Look& look, double amount) {
  const int step = amountStep(amount);
  // The key uses the rounded step, so 0.49 and 0.51 both end in "|10" and share one entry.
  const QString key = look.id + QLatin1Char('|') + QString::number(step);
  std::vector<float> full;
  {
    std::lock_guard guard(lock);
    if (auto it = mixed_.constFind(key); it != mixed_.constEnd()) return it.value();
    if (auto it = full_.constFind(look.id); it != full_.constEnd()) full = it.value();
  }
  if (full.empty()) {
    // A new look's grade runs 32 768 times; outside the lock, so other
    // renderers keep drawing their cached looks meanwhile.
    std::vector<float> built = fullCube(look);
    std::lock_guard guard(lock);
    auto it = full_.constFind(look.id);
    if (it == full_.constEnd()) it = full_.insert(look.id, std::move(built));
    full = it.value();
  }
  const float t = step / 20.0f;
  QByteArray bytes(static_cast<qsizetype>(full.size() * sizeof(float)), Qt::Uninitialized);
  auto* out = reinterpret_cast<float*>(bytes.data());
  for (size_t i = 0; i < full.size(); ++i) out[i] = identity_[i] + (full[i] - identity_[i]) * t;
  std::lock_guard guard(lock);
  // The lock was released while mixing, so another thread may have stored this entry already.
  if (auto it = mixed_.constFind(key); it != mixed_.constEnd()) return it.value();
  // The whole cache is dropped at the limit; byte arrays already handed out share their data and
  // stay valid.
  if (mixed_.size() >= kMaxMixed) mixed_.clear();
  mixed_.insert(key, bytes);
  return bytes;
}

void LookCubes::forget(const QString& id) {
  full_.remove(id);
  // With the separator, forgetting "a" leaves the entries of "ab" alone.
  const QString prefix = id + QLatin1Char('|');
  for (auto it = mixed_.begin(); it != mixed_.end();) {
    if (it.key().startsWith(prefix)) {
      it = mixed_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace pellavo
