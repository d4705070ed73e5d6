#pragma once
// Small helpers the grade step files share (internal to kits/looks).

#include "kits/looks/KitLook.h"

#include <memory>

namespace pellavo::lookstep {

// Limited to 0…1; not-a-number gives 0.
inline float clamp01f(float v) { return v >= 0 ? (v < 1 ? v : 1) : 0; }
// (3 − 2t)·t² after limiting t.
inline float smoothf(float t) {
  t = clamp01f(t);
  return (3 - 2 * t) * t * t;
}
inline float lumaOf(const LookRGB& c) { return lookLuma(c); }

template <class F>
class FunctionStep final : public ColorStep {
 public:
  explicit FunctionStep(F f) : f_(std::move(f)) {}
  LookRGB apply(const LookRGB& x) const override { return f_(x); }

 private:
  F f_;
};

template <class F>
ColorStepRef makeStep(F f) {
  return std::make_shared<FunctionStep<F>>(std::move(f));
}

// Vectorscope coordinates of a colour and back.
struct Scope {
  float y, cb, cr;
};
inline Scope toScope(const LookRGB& c) {
  const float y = lumaOf(c);
  return {y, (c[2] - y) / 1.8556f, (c[0] - y) / 1.5748f};
}
inline LookRGB fromScope(float y, float cb, float cr) {
  const float r = y + 1.5748f * cr, b = y + 1.8556f * cb;
  return {r, (y - 0.2126f * r - 0.0722f * b) / 0.7152f, b};
}

constexpr float kPi = 3.1415925f;

}  // namespace pellavo::lookstep
