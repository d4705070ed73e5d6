#pragma once
// A transition kit's shader: the author's `transition` in the kit shader
// language, checked by the kit rules, translated with the kit function
// library and the transition macros (FROM, TO, PREV, VIDEO, VIDEOP), wrapped
// in a generated entry and compiled on the kit GL device. The result is the
// compositor's KitTransition, whose kernel draws one frame on that device.
//
// Compiled transitions are cached by digest ("geçiş:" + source) under one
// lock held only for a lookup or an insert; at 25 entries the cache is
// emptied before the next insert.

#include "engine/compositor/KitTransition.h"

#include <QString>

#include <memory>
#include <variant>

namespace pellavo {

class KitTransitionCompiler {
 public:
  static constexpr int kKernelCacheLimit = 25;
  // Either the transition or the failure text (lines beginning "- ").
  using Compiled = std::variant<std::shared_ptr<const KitTransition>, QString>;

  static const QString& baseSignature();
  static Compiled compile(const QString& source);
  static int kernelCacheSize();

  // The arguments the kernel takes for the transition's flags, counted as
  // the compositor hands them (pictures, numbers and vectors; the layout
  // strip of the text counts as one).
  static int argumentCount(const KitTransition& transition);
};

// The GLSL entry wrapper around a translated transition (visible for tests).
QString kitTransitionFragment(const QString& translated, const KitTransition& flags);

}  // namespace pellavo
