#pragma once
// What the real-time mix reads: the running channels, where the guest bus
// goes and the captions' voice tap. The main thread replaces each field whole
// under the lock; the mix copies references under it once per block.

#include "audio/devices/AudioInput.h"
#include "audio/dsp/AudioRing.h"
#include "audio/dsp/SpinLock.h"
#include "guests/talk/GuestTalk.h"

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
    std::shared_ptr<GuestLine> guest;   // a remote guest's channel
    bool mic = false;                   // a local microphone
  };
  using Entries = std::vector<Entry>;
  // Receives the voice bus (interleaved stereo, frames) once per mixed block.
  using VoiceTap = std::function<void(const float* samples, int64_t frames)>;

  struct Snapshot {
    std::shared_ptr<const Entries> entries;
    std::shared_ptr<AudioRing> guestRing;
  };

  MixState();
  MixState(const MixState&) = delete;
  MixState& operator=(const MixState&) = delete;

  // Main thread.
  void setEntries(Entries entries);
  void setGuestRing(std::shared_ptr<AudioRing> ring);
  void setVoiceTap(VoiceTap tap);

  // Any thread; reference copies only.
  Snapshot snapshot() const;
  std::shared_ptr<const VoiceTap> voiceTap() const;
  std::shared_ptr<AudioRing> guestRing() const;

 private:
  void retire(std::shared_ptr<const void> old);

  mutable SpinLock lock_;
  std::shared_ptr<const Entries> entries_;
  std::shared_ptr<AudioRing> guestRing_;
  std::shared_ptr<const VoiceTap> voiceTap_;
  // Replaced values outlive any block that may still hold them, so the audio
  // thread practically never drops the last reference.
  std::vector<std::shared_ptr<const void>> retired_;
};

}  // namespace pellavo
