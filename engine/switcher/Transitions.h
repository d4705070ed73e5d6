#pragma once
// Transition styles as the studio offers them: the built-in fade and cut,
// then the installed transition kits (from their own subsystem, through
// SwitcherServices).

#include "engine/compositor/CompositorState.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

// The switcher's record of a running kit transition: what the compositor
// state and the sound need of the kit item.
struct TransitionKitRun {
  QString id;
  std::shared_ptr<const KitTransition> shader;
  std::array<float, 4> p{};
  std::vector<std::optional<KitPastTrack>> past;
  std::shared_ptr<KitTransitionVideo> video;
  bool hasClip = false;    // a sound plays with the transition
  bool needsPast = false;  // the kernel reads past program frames
};

struct TransitionStyle {
  QString id;
  QString title;
  QString note;
  double seconds = 0;
  std::optional<TransitionKitRun> item;
};

// The built-in "fade" then "cut".
std::vector<TransitionStyle> builtInTransitionStyles();
// The style with that id among the built-ins and `kits`; the built-in fade for an unknown id.
TransitionStyle namedTransitionStyle(const QString& id, const std::vector<TransitionStyle>& kits);

}  // namespace pellavo
