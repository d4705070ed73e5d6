#pragma once
// The live voice effect on microphone channels. What the audio engine needs
// now: the current settings (read from a real-time thread) and the per-frame
// blend that fades the effect in and out. The effect's own sound is added by
// the speech tools; until then the processed voice equals the dry voice.

#include "audio/dsp/SpinLock.h"

#include <optional>
#include <vector>

namespace pellavo {

struct VoiceUnit;

class VoiceFX {
 public:
  struct Settings {
    float pitch = 0;
    float robot = 0;
    float echo = 0;
    bool operator==(const Settings&) const = default;
  };

  static VoiceFX& shared();

  // The settings in force, or none; settings whose end time (media clock
  // seconds) has passed are cleared first. Safe on a real-time thread.
  std::optional<Settings> current();
  // Installs (or with none, clears) the settings, optionally until `endTime`.
  void set(std::optional<Settings> settings, std::optional<double> endTime = std::nullopt);

  // One stereo frame in place. The wet level follows the presence of settings
  // by 0.0012 of the distance per frame; keep calling without settings while
  // unit.wet > 0.0005 so that the effect fades out instead of stopping.
  static void process(float& left, float& right, const std::optional<Settings>& settings, VoiceUnit& unit);

 private:
  SpinLock lock_;
  std::optional<Settings> settings_;
  std::optional<double> endTime_;
};

// One channel's voice-effect state, made once with its buffers.
struct VoiceUnit {
  std::vector<float> bufL = std::vector<float>(8192, 0.0f);
  std::vector<float> bufR = std::vector<float>(8192, 0.0f);
  int w = 0;
  float phase = 0;
  float osc = 0;
  std::vector<float> echoL = std::vector<float>(12000, 0.0f);
  std::vector<float> echoR = std::vector<float>(12000, 0.0f);
  int ew = 0;
  float wet = 0;
  VoiceFX::Settings last;
};

}  // namespace pellavo
