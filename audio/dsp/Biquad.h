#pragma once
// The filter and level-detector state embedded in a channel's processor.

#include <cmath>

namespace pellavo {

// Transposed direct form II, one state pair per side. A fresh filter passes
// sound unchanged.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0;
  float a1 = 0, a2 = 0;
  float z1[2] = {0, 0};
  float z2[2] = {0, 0};
  float freq = 0;  // the cut-off the coefficients were designed for; 0 = never

  // Redesigns only when the cut-off changes; the state carries over.
  void setHighPass(float cutoff, float rate, float q) {
    if (cutoff == freq) return;
    freq = cutoff;
    const float w0 = 6.283185f * cutoff / rate;
    const float c = std::cos(w0);
    const float s = std::sin(w0);
    const float alpha = s / (2 * q);
    const float a0 = 1 + alpha;
    b0 = (1 + c) / 2 / a0;
    b1 = -(1 + c) / a0;
    b2 = (1 + c) / 2 / a0;
    a1 = -2 * c / a0;
    a2 = (1 - alpha) / a0;
  }

  float process(int k, float x) {
    const float y = b0 * x + z1[k];
    z1[k] = b1 * x - a1 * y + z2[k];
    z2[k] = b2 * x - a2 * y;
    return y;
  }
};

// Peak detector: fast attack, slow release (the block code scales these by
// 30 and 4, giving 0.3 and 0.002 per sample).
struct Envelope {
  float level = 0;
  float attack = 0.01f;
  float release = 0.0005f;
};

}  // namespace pellavo
