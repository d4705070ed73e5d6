/*
 * Turns a transition kind into its text and back; a text other than exactly "cut" or "fade" gives
 * no kind.
 */
#include "engine/compositor/CompositorState.h"

namespace pellavo {

QString toString(TransitionKind kind) {
  return kind == TransitionKind::cut ? QStringLiteral("cut") : QStringLiteral("fade");
}

std::optional<TransitionKind> transitionKindFromString(const QString& text) {
  if (text == QLatin1String("cut")) return TransitionKind::cut;
  if (text == QLatin1String("fade")) return TransitionKind::fade;
  return std::nullopt;
}

}  // namespace pellavo
