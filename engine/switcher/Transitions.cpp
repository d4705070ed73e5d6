/*
 * Builds the two built-in styles afresh on each call and looks a style up by id, built-ins before
 * kits, so a kit that reuses "fade" or "cut" as its id is never returned.
 */
#include "engine/switcher/Transitions.h"

#include "support/Localized.h"

namespace pellavo {

std::vector<TransitionStyle> builtInTransitionStyles() {
  // Fade must stay first: namedTransitionStyle falls back to front().
  return {
      TransitionStyle{QStringLiteral("fade"), localized("Yumuşak"), localized("Sahneler birbirine eriyerek geçer."), 0.5,
                      std::nullopt},
      TransitionStyle{QStringLiteral("cut"), localized("Anında"), localized("Sahne bir anda değişir."), 0, std::nullopt},
  };
}

TransitionStyle namedTransitionStyle(const QString& id, const std::vector<TransitionStyle>& kits) {
  std::vector<TransitionStyle> builtIn = builtInTransitionStyles();
  for (const TransitionStyle& style : builtIn)
    if (style.id == id) return style;
  for (const TransitionStyle& style : kits)
    if (style.id == id) return style;
  return builtIn.front();
}

}  // namespace pellavo
