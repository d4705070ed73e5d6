#pragma once
// The real-time mix: sums the rings of the running channels, routes the
// program, the monitor feed, every guest's mix-minus, the guest bus and the
// voice tap, and runs the master chain. It runs inside the render closures
// made here, which the output routing installs into the outputs and the mix
// clock. Nothing here allocates, locks, logs or waits; one mix runs at a time
// (a second that would overlap plays silence), because the scratch buses are
// shared.

#include "audio/devices/RenderSlot.h"
#include "audio/dsp/MasterProcessor.h"
#include "audio/mix/MixState.h"
#include "audio/realtime/AudioRing.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace pellavo {

class AudioMix {
 public:
  static constexpr int64_t kMaxFrames = 8192;
  static constexpr int kMaxGuests = 8;
  static constexpr int64_t kMonitorRingKeep = 256;
  static constexpr int64_t kGuestRingKeep = 480;

  // The monitor gain in dB as the audio threads read it. When the engine is
  // gone (the cell expired) the monitor plays at unity gain.
  using GainCell = std::atomic<float>;

  // The guest path: program, monitor feed, mix-minus for each of the first
  // eight guests, guest bus and voice tap. `frames` ≤ 8192; writes all of
  // 2 × frames samples of `out`.
  static void renderMix(const MixState::Entries& entries, AudioRing* guestRing, const MixState& mixState,
                        MasterProcessor& master, float* out, int64_t frames, AudioRing* monitorRing, bool toMonitor);

  // Program output on the virtual microphone; feeds the monitor ring when a
  // monitor device is present.
  static RenderFn renderOnDevice(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master,
                                 bool monitorDevicePresent, std::shared_ptr<AudioRing> monitorRing);
  // Monitor output that drives the mix itself (no virtual microphone).
  static RenderFn renderMonitor(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master,
                                std::weak_ptr<GainCell> monitorGainDb);
  // The mix clock's closure: only the side effects (master meter, live tap,
  // guests) count.
  static RenderFn renderProgram(std::shared_ptr<MixState> mixState, std::shared_ptr<MasterProcessor> master);
  // Monitor output that plays what the program mix left in the monitor ring.
  static RenderFn playMonitorRing(std::shared_ptr<AudioRing> monitorRing, std::weak_ptr<GainCell> monitorGainDb);
  // Guest output that plays the guest bus on the speakers.
  static RenderFn playGuestRing(std::shared_ptr<AudioRing> guestRing);
};

}  // namespace pellavo
