#pragma once
// The kit parts' seams: the switcher's kit transitions, the editor's kit items, kit
// scenes' checks and what kit previews track and draw.

#include "app/vcam/VirtualCameraServices.h"

namespace pellavo {

struct EditorKitItems;

// The switcher's services for installed kit transitions: it offers them after
// fade and cut, hands the chosen one to the compositor with the user's values
// for its settings and plays its sound.
class KitTransitionServices : public VirtualCameraServices {
 public:
  using VirtualCameraServices::VirtualCameraServices;
  std::vector<TransitionStyle> kitTransitionStyles() override;
  std::vector<float> kitShaderValues(const TransitionKitRun& run) override;
  std::optional<KitTextValue> kitTextValue(const TransitionKitRun& run) override;
  bool itemSoundOn(const QString& id) override;
  double itemLevel(const QString& id) override;
  void playTransitionClip(const TransitionKitRun& run, float gain) override;
};

// Main thread. The settings pane's list of installed transitions and the kit modes' moment drawing,
// and the installed items the editor's library lists, into `kitItems`.
void wireTransitionKits(EditorKitItems& kitItems);
// What kit scenes check and what kit previews track and draw.
void wireKits();

}  // namespace pellavo
