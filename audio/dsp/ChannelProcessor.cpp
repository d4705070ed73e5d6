/*
 * Turns one captured block into the channel's finished sound in place. Settings are sampled before
 * the loop, so a change made while a block runs is heard from the next one. The detector sits
 * ahead of the gate and compressor and drives both, so neither stage alters the level it reacts
 * to. Filter, detector and gain state carries over between calls, which keeps gains gliding across
 * block edges and requires blocks in order.
 */
#include "audio/dsp/ChannelProcessor.h"

#include "audio/dsp/DspMath.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void ChannelProcessor::process(float* samples, int64_t n) {
  const bool doLowCut = lowCut.load(kRelaxed);
  if (doLowCut) {
    // A cut-off of 0 or at Nyquist designs a filter with poles on the unit
    // circle; a stored setting must not be able to make the channel blow up.
    const float hz = std::clamp(lowCutHz.load(kRelaxed), 1.0f, 20000.0f);
    hp.setHighPass(hz, static_cast<float>(kAudioRate), 0.707f);
  }
  const float gain = muted.load(kRelaxed) ? 0.0f : dbToLinear(gainDb.load(kRelaxed));
  const bool doGate = gate.load(kRelaxed);
  const bool doComp = comp.load(kRelaxed);
  const float gt = dbToLinear(gateDb.load(kRelaxed));
  const float cDb = compDb.load(kRelaxed);
  const float ct = dbToLinear(cDb);
  // Below 1:1 the curve would amplify without bound.
  const float ratio = std::max(compRatio.load(kRelaxed), 1.0f);
  // The curve is (level / threshold) ^ exponent: at 3:1 the exponent is -2/3, so a level 20 dB
  // over the threshold settles 13.3 dB down.
  const float exponent = 1.0f / ratio - 1.0f;
  // Gives back half the reduction a full-scale level would get: -20 dB at 3:1 makes 10 ^ 0.333,
  // about 2.15 or +6.7 dB.
  const float makeUp = std::pow(10.0f, (1.0f - 1.0f / ratio) * cDb * 0.5f / -20.0f);
  const float p = pan.load(kRelaxed);
  // Balance only turns the far side down: pan 0.5 gives left 0.5 and right min(1.5, 1) = 1.
  const float leftFactor = gain * std::min(1.0f - p, 1.0f);
  const float rightFactor = gain * std::min(1.0f + p, 1.0f);
  const int mono = monoSource.load(kRelaxed);
  // The effect runs while it is on and while the last one fades out.
  const auto voice = voice_.read();
  const VoiceFX* voiceFX = voice ? voice->get() : nullptr;
  const bool voiceOn = voiceFX != nullptr;
  const std::optional<VoiceFX::Settings> voiceSettings = voiceOn ? voiceFX->current() : std::nullopt;
  const bool doVoice = voiceOn && (voiceSettings || voiceUnit.wet > VoiceUnit::kSilentWet);

  const float attack = env.attack * 30.0f;
  const float release = env.release * 4.0f;
  float blockPeak = 0;
  float minComp = 1;

  for (int64_t i = 0; i < n; ++i) {
    float l = samples[2 * i];
    float r = samples[2 * i + 1];
    if (mono == 1) l = r;
    else if (mono == 0) r = l;
    if (doLowCut) {
      l = hp.process(0, l);
      r = hp.process(1, r);
    }
    const float peak = std::max(std::fabs(l), std::fabs(r));
    env.level += (peak - env.level) * (peak > env.level ? attack : release);
    if (doGate) {
      const float target = gt < env.level ? 1.0f : 0.0f;
      // Closing from 1 takes about 1730 samples, 36 ms, to pass the 0.5 at which gateOpen flips.
      gateGain += (target - gateGain) * (target > gateGain ? 0.01f : 0.0004f);
      l *= gateGain;
      r *= gateGain;
    }
    if (doComp) {
      const float wanted = env.level > ct ? std::pow(env.level / ct, exponent) : 1.0f;
      compGain += (wanted - compGain) * (compGain > wanted ? 0.005f : 0.0003f);
      l *= makeUp * compGain;
      r *= makeUp * compGain;
      minComp = std::min(minComp, compGain);
    }
    if (doVoice) VoiceFX::process(voiceUnit, l, r, voiceSettings);
    l *= leftFactor;
    r *= rightFactor;
    samples[2 * i] = l;
    samples[2 * i + 1] = r;
    blockPeak = std::max({blockPeak, std::fabs(l), std::fabs(r)});
  }

  // The hold falls by 0.85, about 1.4 dB, per call, so its speed depends on block length.
  peakHold = std::max(blockPeak, peakHold * 0.85f);
  peakDb.store(linearToDb(peakHold), kRelaxed);
  scope->write(samples, n);
  reductionDb.store(doComp ? linearToDb(minComp) : 0.0f, kRelaxed);
  gateOpen.store(doGate ? gateGain > 0.5f : true, kRelaxed);
}

}  // namespace pellavo
