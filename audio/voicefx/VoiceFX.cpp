#include "audio/voicefx/VoiceFX.h"

#include "platform/MediaClock.h"

namespace pellavo {

VoiceFX& VoiceFX::shared() {
  static VoiceFX* fx = new VoiceFX;  // the mix reads it until the process ends
  return *fx;
}

std::optional<VoiceFX::Settings> VoiceFX::current() const {
  const auto active = active_.read();
  if (!active || (active->endTime && MediaClock::now() >= *active->endTime)) return std::nullopt;
  return active->settings;
}

void VoiceFX::set(std::optional<Settings> settings, std::optional<double> endTime) {
  if (settings) active_.set(Active{*settings, endTime});
  else active_.clear();
}

}  // namespace pellavo
