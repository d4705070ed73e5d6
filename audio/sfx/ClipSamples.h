#pragma once
// A sound decoded once into 48 kHz stereo, kept as 16-bit values with a
// per-clip scale: half the memory of floats, and peaks above full scale
// survive instead of clipping.

#include "support/Result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class ClipSamples {
 public:
  ClipSamples(const float* left, int64_t leftFrames, const float* right, int64_t rightFrames);

  // 0 left, 1 right, as floats.
  std::vector<float> channel(int which) const;
  int64_t frames() const { return frames_; }
  float scale() const { return scale_; }
  const std::vector<int16_t>& data() const { return data_; }

 private:
  std::vector<int16_t> data_;
  float scale_ = 1.0f;
  int64_t frames_ = 0;
};

struct Clip {
  QString id;  // the effect cache key
  std::shared_ptr<const ClipSamples> samples;
  float gain = 1.0f;
  bool fromStart = true;          // a bed loop starts at its beginning, not at a random frame
  std::optional<double> attack;   // a bed loop's own fade-in, seconds
};

// Decodes a sound file through the media layer. The failure messages are
// English: kit authors read them in the kit validation.
Result<Clip> loadClip(const QString& path, const QString& id, float gain, double maxSeconds);

}  // namespace pellavo
