#pragma once
// A compiled kit effect: the author's `effect` in the kit shader language,
// checked, translated to GLSL with the kit function library and a generated
// entry, and compiled on the studio's GL device. A KitShader keeps the GLSL
// text, its digest and the flags that say which optional inputs the effect
// reads; the GL program itself lives per context (keyed by the digest), so a
// replaced device simply compiles again.
//
// Two process-wide caches, each under its own lock held only for a lookup or
// an insert: compiled shaders by digest (25 at most) and results by file path
// (65 at most, failures included). At their limit they are emptied whole.

#include "kits/shader/KitShaderDevice.h"
#include "kits/shader/KitTextAtlas.h"
#include "platform/picture/Geometry.h"
#include "platform/picture/Picture.h"
#include "engine/model/values/KitMore.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pellavo {

class PictureRenderer;

class KitShader {
 public:
  static constexpr int kKernelCacheLimit = 25;
  static constexpr int kFileCacheLimit = 65;
  static const QString& entrySignature();
  static const QString& extendedSignature();

  // Either the shader or the failure text (lines beginning "- ").
  using Compiled = std::variant<std::shared_ptr<const KitShader>, QString>;

  // Checks, translates and compiles; a cached digest returns at once.
  static Compiled compile(const QString& source);
  // The shader of the file, cached by path; none when unreadable or failing.
  static std::shared_ptr<const KitShader> load(const QString& path);
  // Whether the path's result is cached (compiled or failed).
  static bool isLoaded(const QString& path);
  // The path is read again on its next load.
  static void forget(const QString& path);
  static int kernelCacheSize();

  // The effect run over the picture within `rect`; the picture unchanged when
  // nothing comes out (no device, a lost device, a failed draw).
  Picture apply(const Picture& picture, const KitMore* more, const std::vector<float>& settings,
                const std::optional<KitTextAtlas::Request>& text, const RectF& rect, double time, double amount,
                const std::array<float, 4>& p, double sound, const PictureRenderer& renderer) const;

  // The settings as the four vectors set0 … set3 (missing values 0, past the sixteenth ignored).
  static std::array<std::array<float, 4>, 4> shaderVectors(const std::vector<float>& settings);
  // eyes, mouth, face, palms, tips, hands.
  static std::array<std::array<float, 4>, 6> moreArguments(const KitMore& more);

  // What one application hands the kernel, in the order the entry declares it.
  struct Arguments {
    int count = 0;           // kernel arguments (pictures, numbers and vectors)
    float size[2]{0, 0};
    float time = 0;
    float amount = 0;
    float sound = 0;
  };
  Arguments arguments(const RectF& rect, double time, double amount, double sound) const;

  // Milliseconds the effect adds to one 1920 × 1080 frame (0 or more).
  double measureCost(const Picture& picture, const PictureRenderer& renderer) const;

  const QString& digest() const { return digest_; }
  const QString& fragmentSource() const { return glsl_; }
  bool extended() const { return extended_; }
  bool needsFace() const { return needsFace_; }
  bool needsHands() const { return needsHands_; }
  bool needsPast() const { return needsPast_; }
  bool takesSet() const { return takesSet_; }
  bool usesText() const { return usesText_; }
  bool needsTracking() const { return needsFace_ || needsHands_; }

  KitShader(QString digest, QString glsl, const QString& source);

 private:
  QString digest_;
  QString glsl_;
  bool extended_ = false;
  bool needsFace_ = false;
  bool needsHands_ = false;
  bool needsPast_ = false;
  bool takesSet_ = false;
  bool usesText_ = false;
};

// The complete fragment source for an effect's translated text (internal to
// the compiler; visible for tests).
QString kitShaderFragment(const QString& translated, bool extended, bool takesSet, bool usesText);

// The kit function library with the given picture macros (PIC for effects,
// FROM/TO/… for transitions), the KitMore struct when extended and one form
// of KitSet; what every kit entry wrapper starts with.
QString kitShaderPreamble(const QString& pictureMacros, bool extended, bool usesText);

}  // namespace pellavo
