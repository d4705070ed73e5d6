#pragma once
// What the real-time mix reads: the running channels, where the guest bus
// goes and the captions' voice tap. The main thread replaces each field whole;
// the mix holds each for one block through the real-time value slot, so the
// values it drops are freed on the main thread, never on an audio thread.

#include "audio/devices/AudioInput.h"
#include "audio/guestline/GuestLine.h"
#include "audio/guestline/GuestTalk.h"
#include "audio/realtime/AudioRing.h"
#include "audio/realtime/RtSlot.h"
#include "audio/sfx/SFX.h"
#include "audio/tap/LiveAudioTap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

class MixState {
 public:
  struct Entry {
    std::shared_ptr<AudioInput> input;  // the mix reads its ring
    int64_t delay = 0;                  // frames held back in the ring
    bool solo = false;
    std::shared_ptr<GuestLine> guest{};  // a remote guest's channel
    bool mic = false;                   // a local microphone
  };
  using Entries = std::vector<Entry>;
  // Receives the voice bus (interleaved stereo, frames) once per mixed block.
  using VoiceTap = std::function<void(const float* samples, int64_t frames)>;

  // What one block uses; hold it only for that block.
  struct Snapshot {
    RtSlot<Entries>::Read entries;                       // never empty
    RtSlot<std::shared_ptr<AudioRing>>::Read guestRing;  // empty without a guest ring
    AudioRing* guestRingOrNull() const { return guestRing ? guestRing->get() : nullptr; }
  };

  MixState() = default;
  MixState(const MixState&) = delete;
  MixState& operator=(const MixState&) = delete;

  // Main thread.
  void setEntries(Entries entries) { entries_.set(std::move(entries)); }
  void setGuestRing(std::shared_ptr<AudioRing> ring);
  void setVoiceTap(VoiceTap tap);
  Entries entries() const { return *entries_.read(); }
  // Frees replaced values that no block holds any more (set* does it too).
  void reclaim();
  std::shared_ptr<AudioRing> guestRing() const;

  // Real-time safe.
  Snapshot snapshot() const { return Snapshot{entries_.read(), guestRing_.read()}; }
  RtSlot<VoiceTap>::Read voiceTap() const { return voiceTap_.read(); }

  // Who is talking, which the mix writes every block and the guests' stage
  // reads. Held here so that it lives as long as the mixing closures that
  // hold this state, on whichever thread ends last.
  GuestTalk& talk() const { return talk_; }
  // The effects and beds the mix adds to the program and every guest's mix,
  // which the moments, the alerts, the interactions and the kits start. Held
  // here for the same reason as the talk detector.
  SFX& effects() const { return effects_; }
  // The program sound every mixed block writes, which the encoders of the
  // broadcast and the recordings read. Held here for the same reason: a
  // closure still running when its owner has gone writes into a live tap.
  LiveAudioTap& liveTap() const { return liveTap_; }

 private:
  RtSlot<Entries> entries_{Entries{}};
  RtSlot<std::shared_ptr<AudioRing>> guestRing_;
  RtSlot<VoiceTap> voiceTap_;
  mutable GuestTalk talk_;
  mutable SFX effects_;
  mutable LiveAudioTap liveTap_;
};

}  // namespace pellavo
