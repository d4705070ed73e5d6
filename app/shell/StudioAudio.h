#pragma once
// The audio engine as the shell's menus and start task see it.

#include "app/shell/Neighbours.h"

namespace pellavo {

class AudioCenter;

class StudioAudio final : public AudioModel {
 public:
  explicit StudioAudio(AudioCenter& audio) : audio_(audio) {}
  bool masterMuted() const override;
  void toggleMasterMute() override;
  void startWhenReady() override;

 private:
  AudioCenter& audio_;
};

}  // namespace pellavo
