#pragma once
// The live voice effect on microphone channels, as far as it exists: the
// settings in force, set by the main thread and read by real-time threads.
// The effect has no sound of its own yet (it comes with the speech tools), so
// the channel chain does not run it at all.

#include "audio/realtime/RtSlot.h"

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

  static VoiceFX& shared();

  // The settings in force, or none once their end time (media clock seconds)
  // has passed. Real-time safe.
  std::optional<Settings> current() const;
  // Installs (or with none, clears) the settings, optionally until `endTime`.
  // Ordinary threads only.
  void set(std::optional<Settings> settings, std::optional<double> endTime = std::nullopt);

 private:
  struct Active {
    Settings settings;
    std::optional<double> endTime;
  };
  RtSlot<Active> active_;
};

}  // namespace pellavo
