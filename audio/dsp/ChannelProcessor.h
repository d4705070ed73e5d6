#pragma once
// One input's chain, run in place on every captured block: mono fold, low
// cut, level detector, gate, compressor with make-up gain, gain and balance,
// the voice effect (on channels that take it), then the meters and the scope
// tap.
//
// Settings are written by the main thread while blocks run and meters are read
// by it; each is one word, so each is an atomic read once per block.

#include "audio/analysis/ScopeTap.h"
#include "audio/dsp/Biquad.h"
#include "audio/realtime/RtSlot.h"
#include "audio/voicefx/VoiceFX.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace pellavo {

class ChannelProcessor {
 public:
  ChannelProcessor() = default;
  ChannelProcessor(const ChannelProcessor&) = delete;
  ChannelProcessor& operator=(const ChannelProcessor&) = delete;

  // Settings.
  std::atomic<float> gainDb{0};
  std::atomic<float> pan{0};  // -1 left … +1 right
  std::atomic<bool> muted{false};
  std::atomic<bool> lowCut{true};
  std::atomic<float> lowCutHz{90};
  std::atomic<bool> gate{false};
  std::atomic<float> gateDb{-50};
  std::atomic<bool> comp{false};
  std::atomic<float> compDb{-20};
  std::atomic<float> compRatio{3};
  std::atomic<int> monoSource{-1};  // -1 stereo; 0 left to both sides; 1 right to both sides

  // Meters.
  std::atomic<float> peakDb{-90};
  std::atomic<float> reductionDb{0};
  std::atomic<bool> gateOpen{true};

  // Processing state, touched only by the processing thread.
  Biquad hp;
  Envelope env;
  float gateGain = 1;
  float compGain = 1;
  float peakHold = 0;
  VoiceUnit voiceUnit;
  // The voice effect this channel takes, none on a channel that takes none.
  // Set by the main thread; held here, because the capture thread that reads
  // it may outlive whoever handed it.
  void setVoice(std::shared_ptr<const VoiceFX> effect) { voice_.set(std::move(effect)); }
  bool takesVoice() const {
    const auto held = voice_.read();
    return held && *held;
  }
  // Listed in the mix's scope by the centre that makes this processor's channel,
  // for as long as this processor lives.
  const std::shared_ptr<ScopeTap> scope = std::make_shared<ScopeTap>();

  // n interleaved stereo frames in place. Real-time safe.
  void process(float* samples, int64_t n);

 private:
  RtSlot<std::shared_ptr<const VoiceFX>> voice_;
};

}  // namespace pellavo
