#pragma once
// Installed kit transitions joined to the studio: the switcher offers them
// after fade and cut, hands the chosen one to the compositor with the user's
// values for its settings and plays its sound; the transition settings pane
// lists and removes them.
// The kit render modes draw moments with the moment engine. Main thread.

#include "app/vcam/VirtualCameraServices.h"

namespace pellavo {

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

// The settings pane's list of installed transitions and the kit modes' moment drawing.
void installStudioKits();

}  // namespace pellavo
