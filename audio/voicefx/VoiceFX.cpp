/*
 * Changes a voice one stereo sample at a time through pitch shift, robot modulation and echo, each
 * fed by the one before, then blends the result with the dry input. set() publishes the settings,
 * current() answers them until their end time, and process() keeps its running state in the Unit
 * between calls.
 */
#include "audio/voicefx/VoiceFX.h"

#include "platform/MediaClock.h"

#include <cmath>

namespace pellavo {


std::optional<VoiceFX::Settings> VoiceFX::current() const {
  const auto active = active_.read();
  if (!active || (active->endTime && MediaClock::now() > *active->endTime)) return std::nullopt;
  return active->settings;
}

void VoiceFX::set(std::optional<Settings> settings, std::optional<double> endTime) {
  if (settings) active_.set(Active{*settings, endTime});
  else active_.clear();
}

namespace {

constexpr float kTwoPi = 6.283185f;  // the float one step below 2π; both stages use it

float frac(float x) { return x - std::floor(x); }

// Linear read `delay` samples behind the sample just written at `w`.
float readBack(const float* buf, int w, float delay) {
  const float x = static_cast<float>(w) - delay;
  const float fi = std::floor(x);
  const float f = x - fi;
  const int i = static_cast<int>(fi);
  // A delay can reach past the start of the buffer and make i negative, and % would keep the sign.
  const float a = buf[(i + 2 * VoiceUnit::kInput) % VoiceUnit::kInput];
  const float b = buf[(i + 2 * VoiceUnit::kInput + 1) % VoiceUnit::kInput];
  return a + (b - a) * f;
}

}  // namespace

void VoiceFX::process(Unit& u, float& left, float& right, const std::optional<Settings>& settings) {
  const float inL = left;
  const float inR = right;
  float target = 0;
  if (settings) {
    // Kept after the settings go away, so the effect fades out with its own sound.
    u.last = *settings;
    target = 1;
  }
  u.wet = u.wet + (target - u.wet) * 0.0012f;
  u.bufL[u.w] = inL;
  u.bufR[u.w] = inR;

  const float ratio = std::exp2(u.last.pitch / 12.0f);
  // At pitch 12 the ratio is 2 and the delay shrinks by one sample per sample, which reads at
  // double speed.
  u.phase = frac(u.phase + (1.0f - ratio) * (1.0f / 2048.0f));
  float yL = inL;
  float yR = inR;
  if (u.last.pitch != 0) {
    const float delayA = u.phase * 2048.0f + 2.0f;
    const float delayB = frac(u.phase + 0.5f) * 2048.0f + 2.0f;
    // Each read is silent when its own delay jumps; the other, half a window away, carries the
    // sound.
    const float gA = 0.5f - 0.5f * std::cos(kTwoPi * u.phase);
    const float gB = 1.0f - gA;
    yL = readBack(u.bufL.get(), u.w, delayA) * gA + readBack(u.bufL.get(), u.w, delayB) * gB;
    yR = readBack(u.bufR.get(), u.w, delayA) * gA + readBack(u.bufR.get(), u.w, delayB) * gB;
  }
  u.w = (u.w + 1) % Unit::kInput;

  if (u.last.robot > 0) {
    u.osc = frac(u.osc + 0.0014583333f);  // 70 Hz at 48 kHz
    const float m = std::sin(kTwoPi * u.osc);
    yL = yL + u.last.robot * (1.6f * m * yL - yL);
    yR = yR + u.last.robot * (1.6f * m * yR - yR);
  }

  if (u.last.echo > 0 || u.wet > Unit::kSilentWet) {
    const int r = (u.ew + (Unit::kEcho - Unit::kEchoDelay)) % Unit::kEcho;
    const float eL = u.echoL[r];
    const float eR = u.echoR[r];
    // After the effect ends the echo dies away faster.
    const float g = settings ? 1.0f : 0.6f;
    // Once the effect has ended, each pass keeps 0.45 * 0.6 = 0.27 of the echo.
    u.echoL[u.ew] = (yL + 0.45f * eL) * g;
    u.echoR[u.ew] = (yR + 0.45f * eR) * g;
    u.ew = (u.ew + 1) % Unit::kEcho;
    yL = yL + eL * u.last.echo * 0.7f;
    yR = yR + eR * u.last.echo * 0.7f;
  }

  left = inL + (yL - inL) * u.wet;
  right = inR + (yR - inR) * u.wet;
}

}  // namespace pellavo
