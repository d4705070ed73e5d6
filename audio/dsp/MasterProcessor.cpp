/*
 * Scales the mixed block, limits both sides with one shared gain so the stereo image stays put,
 * and publishes the block's peak and deepest reduction; limiter gain and peak hold carry into the
 * next call.
 */
#include "audio/dsp/MasterProcessor.h"

#include "audio/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

void MasterProcessor::process(float* samples, int64_t n) {
  constexpr auto relaxed = std::memory_order_relaxed;
  const float g = muted.load(relaxed) ? 0.0f : dbToLinear(gainDb.load(relaxed));
  const bool limit = limiter.load(relaxed);
  const float c = kCeiling;
  float blockPeak = 0;
  float minGain = 1;
  for (int64_t i = 0; i < n; ++i) {
    float l = samples[2 * i] * g;
    float r = samples[2 * i + 1] * g;
    if (limit) {
      const float m = std::max(std::fabs(l), std::fabs(r));
      const float wanted = m > c ? c / m : 1.0f;
      // A peak of 1.0 sets the gain to 0.891 on that same sample, with no look-ahead; release then
      // closes 0.05 % of the gap per sample.
      if (wanted < gain) gain = wanted;
      else gain += (1.0f - gain) * 0.0005f;
      l = std::clamp(l * gain, -c, c);
      r = std::clamp(r * gain, -c, c);
      minGain = std::min(minGain, gain);
    }
    samples[2 * i] = l;
    samples[2 * i + 1] = r;
    blockPeak = std::max({blockPeak, std::fabs(l), std::fabs(r)});
  }
  peakHold = std::max(blockPeak, peakHold * 0.85f);
  peakDb.store(linearToDb(peakHold), relaxed);
  reductionDb.store(linearToDb(minGain), relaxed);
}

}  // namespace pellavo
