#include "speech/voicefx/VoiceFX.h"

#include "platform/MediaClock.h"

#include <mutex>

namespace pellavo {

VoiceFX& VoiceFX::shared() {
  static VoiceFX fx;
  return fx;
}

std::optional<VoiceFX::Settings> VoiceFX::current() {
  std::lock_guard guard(lock_);
  if (settings_ && endTime_ && MediaClock::now() >= *endTime_) {
    settings_.reset();
    endTime_.reset();
  }
  return settings_;
}

void VoiceFX::set(std::optional<Settings> settings, std::optional<double> endTime) {
  std::lock_guard guard(lock_);
  settings_ = settings;
  endTime_ = settings ? endTime : std::nullopt;
}

void VoiceFX::process(float& left, float& right, const std::optional<Settings>& settings, VoiceUnit& unit) {
  const float target = settings ? 1.0f : 0.0f;
  unit.wet += (target - unit.wet) * 0.0012f;
  if (settings) unit.last = *settings;
  // The processed voice comes with the speech tools; until then the wet
  // signal is the dry one, so the blend below changes nothing audible.
  const float wetL = left;
  const float wetR = right;
  left += (wetL - left) * unit.wet;
  right += (wetR - right) * unit.wet;
}

}  // namespace pellavo
