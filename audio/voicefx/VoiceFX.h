#pragma once
// The voice effect (pitch shift, robot ring modulation, echo): the switch
// that says which effect is on and until when, set by ordinary threads and
// read by real-time threads (the audio centre owns the studio's one and hands
// it to the channels that take it), and VoiceUnit, the state that turns one
// signal's samples into effected samples.

#include "audio/realtime/RtSlot.h"

#include <memory>
#include <optional>

namespace pellavo {

class VoiceFX {
 public:
  struct Settings {
    float pitch = 0;
    float robot = 0;
    float echo = 0;
    bool operator==(const Settings&) const = default;
  };

  // The settings in force, or none once the media clock is strictly past
  // their end time (seconds). Real-time safe.
  std::optional<Settings> current() const;
  // Installs (or with none, clears) the settings, optionally until `endTime`.
  // Ordinary threads only.
  void set(std::optional<Settings> settings, std::optional<double> endTime = std::nullopt);

  struct Unit;
  // Turns one stereo sample pair in place. With settings the effect fades in;
  // without, the last effect fades out and its echo dies away. A mono caller
  // passes its sample as both and takes the left. Real-time safe: no
  // allocation, no lock.
  static void process(Unit& unit, float& left, float& right, const std::optional<Settings>& settings);

 private:
  struct Active {
    Settings settings;
    std::optional<double> endTime;
  };
  RtSlot<Active> active_;
};

// One signal's effect state; all buffers are made with the unit.
struct VoiceFX::Unit {
  static constexpr int kInput = 8192;   // recent input, for the pitch taps
  static constexpr int kEcho = 12000;   // echo delay lines
  static constexpr int kEchoDelay = 10560;

  std::unique_ptr<float[]> bufL{new float[kInput]()};
  std::unique_ptr<float[]> bufR{new float[kInput]()};
  int w = 0;
  float phase = 0;
  float osc = 0;
  std::unique_ptr<float[]> echoL{new float[kEcho]()};
  std::unique_ptr<float[]> echoR{new float[kEcho]()};
  int ew = 0;
  float wet = 0;
  Settings last;

  // Below this the effect is inaudible and callers may stop calling.
  static constexpr float kSilentWet = 0.0005f;
};
using VoiceUnit = VoiceFX::Unit;

}  // namespace pellavo
