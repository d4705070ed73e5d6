#pragma once
// Who is talking: the host (key 0) or a guest (its stage slot), decided by
// the real-time mix once per block from the loudness of each. The mix's
// state owns it (MixState::talk()); the guests' stage reads it there.

#include <atomic>
#include <cstdint>

namespace pellavo {

class GuestTalk {
 public:
  struct Level {
    int key = 0;
    float level = 0;  // RMS of the block
  };
  static constexpr int64_t kHoldFrames = 14400;  // 0.3 s at 48 kHz
  static constexpr float kSilence = 0.01f;

  // Picks the loudest pair above the silence level (the first of equal
  // maxima) and makes it current once it has been the candidate for 0.3 s.
  // Real-time safe; called by one mix at a time.
  void update(const Level* levels, int count, int64_t frames);

  // Set by the main thread: the host talks privately with the guests in talk.
  std::atomic<bool> privateTalk{false};
  // Any thread.
  std::atomic<int> current{-1};  // -1: nobody has spoken yet
  // The mix's own state.
  int candidate = -1;
  int64_t held = 0;

  bool isPrivate() const { return privateTalk.load(std::memory_order_relaxed); }
};

}  // namespace pellavo
