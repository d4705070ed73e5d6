#pragma once
// Sound effects and music beds. The owner side (play, stop, bed) runs on
// ordinary threads; `mixInto` runs once per mixed block on the real-time
// thread and adds whatever plays. Effects live in a fixed table: the mix
// only advances and finishes them, and the owner frees finished buffers at
// its next call, so the mix never allocates or frees.

#include "audio/realtime/TryLock.h"
#include "audio/sfx/BedMixer.h"
#include "audio/sfx/ClipSamples.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo {

class SFX {
 public:
  static constexpr int kMaxVoices = 16;
  static constexpr int64_t kFadeTail = 480;  // 10 ms
  static constexpr double kMaxVoiceAge = 8.0;

  static SFX& shared();

  // Starting an effect fades out every effect still playing: the newest wins.
  void play(const Clip& clip, float gain = 1.0f);
  // Fades out every effect.
  void stop();
  // Effects not fading.
  int playingCount();
  // Starts (on), retargets or stops (off) the bed `key` with one loop per clip.
  void bed(const QString& key, const std::vector<Clip>& clips, bool on, double fadeIn, double fadeOut);

  // Adds beds and effects into `buffer` (interleaved stereo). Real-time safe:
  // a busy effect table skips this block.
  void mixInto(float* buffer, int64_t frames) noexcept;

  std::atomic<float> volume{0.8f};
  BedMixer& beds() { return beds_; }

  // The mono buffer of an effect: (left + right) / 2 × clip gain × play gain.
  static std::vector<float> monoMix(const Clip& clip, float gain);
  // The cache key of a clip played at `gain`.
  static QString cacheKey(const Clip& clip, float gain);
  // Whether the last play reused the cached buffer (for the owner's tests).
  bool lastPlayWasCached() const { return lastCached_; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> buf;
    int64_t pos = 0;
    int64_t end = 0;
    bool fading = false;
    bool done = false;  // mixed to its end; the owner frees it
    double born = 0;
  };
  void startVoice(std::shared_ptr<const std::vector<float>> buf);
  void fadeAll();

  TryLock lock_;
  std::array<Voice, kMaxVoices> voices_;
  int count_ = 0;
  BedMixer beds_;

  std::mutex cacheLock_;
  QString cachedKey_;
  std::shared_ptr<const std::vector<float>> cached_;
  bool lastCached_ = false;
};

}  // namespace pellavo
