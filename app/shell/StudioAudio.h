#pragma once
// The audio engine as the shell's menus and start task see it.

#include "app/shell/Neighbours.h"

namespace pellavo {

class StudioAudio final : public AudioModel {
 public:
  StudioAudio();
  bool masterMuted() const override;
  void toggleMasterMute() override;
  void startWhenReady() override;
};

}  // namespace pellavo
