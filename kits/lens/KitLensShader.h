#pragma once
// A compiled lens: the author's `lens` in the kit shader language, checked by
// the kit rules, translated with the kit function library and the lens block
// (KitLens, kitPt, kitSeg, kitImg and the PIC, MASK, SOFT, PT, IMG1, IMG2,
// BLUR1, BLUR2 macros), wrapped in a generated entry and compiled on the kit
// GL device. The flags say which inputs the lens reads, so the camera
// pipeline tracks, segments and blurs only for what it uses.
//
// Compiled lenses are cached by digest ("mercek:" + source) under their own
// lock, held only for a lookup or an insert; at 25 entries the cache is
// emptied before the next insert.

#include "platform/picture/Picture.h"

#include <QString>

#include <array>
#include <memory>
#include <variant>
#include <vector>

namespace pellavo {

class KitLensShader {
 public:
  static constexpr int kKernelCacheLimit = 25;
  using Compiled = std::variant<std::shared_ptr<const KitLensShader>, QString>;

  static const QString& entrySignature();
  // Checks, translates, compiles and caches; the failure text is lines
  // beginning "- ".
  static Compiled compile(const QString& source);
  static int kernelCacheSize();

  // Derives the flags from the source with its comments stripped.
  KitLensShader(QString digest, const QString& source);

  const QString& digest() const { return digest_; }
  const QString& fragmentSource() const { return glsl_; }
  bool takesSet() const { return takesSet_; }
  bool needsFace() const { return needsFace_; }
  bool needsHands() const { return needsHands_; }
  bool needsMask() const { return needsMask_; }
  bool needsSoft() const { return needsSoft_; }
  bool needsPoints() const { return needsPoints_; }
  bool needsBody() const { return needsBody_; }
  bool needsBlur1() const { return needsBlur1_; }
  bool needsBlur2() const { return needsBlur2_; }

  // Everything one run of the kernel takes. Pictures cover the frame E
  // (origin at 0, 0) except the images, which are drawn over their own extent.
  struct Inputs {
    Picture src, mask, soft, img1, img2, blur1, blur2;
    std::vector<float> points;  // 256 × 4 floats
    std::array<float, 4> pose{}, p{}, imgs{};
    std::array<std::array<float, 4>, 6> more{};  // eyes, mouth, face, palms, tips, hands
    std::array<std::array<float, 4>, 4> set{};
    float time = 0, amount = 0, maskOn = 0;
  };
  // The lensed frame over (0, 0, width, height); an empty picture when
  // nothing came out (no device, a lost device, a failed draw).
  Picture run(const Inputs& inputs, int width, int height) const;

 private:
  QString digest_;
  QString glsl_;
  bool takesSet_ = false;
  bool needsFace_ = false;
  bool needsHands_ = false;
  bool needsMask_ = false;
  bool needsSoft_ = false;
  bool needsPoints_ = false;
  bool needsBody_ = false;
  bool needsBlur1_ = false;
  bool needsBlur2_ = false;
};

// The complete fragment source around a translated lens (visible for tests).
QString kitLensFragment(const QString& translated, bool takesSet);

}  // namespace pellavo
