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

class AudioOutput;
class SerialQueue;

class SFX {
 public:
  static constexpr int kMaxVoices = 16;
  static constexpr int64_t kFadeTail = 480;  // 10 ms
  static constexpr double kMaxVoiceAge = 8.0;

  SFX();
  ~SFX();

  // Starting an effect fades out every effect still playing: the newest wins.
  void play(const Clip& clip, float gain = 1.0f);
  // Plays only for local listening: the host hears it on the default output,
  // and it never reaches `mixInto`, so never the program, a recording or a
  // stream. Newest wins among the local effects as well.
  void playLocalOnly(const Clip& clip, float gain = 1.0f);
  // Fades out every effect.
  void stop();
  // Effects not fading.
  int playingCount();
  // Starts (on), retargets or stops (off) the bed `key` with one loop per clip;
  // `local` also plays it for local listening (off always stops that copy).
  void bed(const QString& key, const std::vector<Clip>& clips, bool on, double fadeIn, double fadeOut,
           bool local = false);

  // Adds beds and effects into `buffer` (interleaved stereo). Real-time safe:
  // a busy effect table skips this block.
  void mixInto(float* buffer, int64_t frames) noexcept;

  std::atomic<float> volume{0.8f};
  // Also plays effects on the default output, so the host hears them even
  // when the program is not monitored.
  std::atomic<bool> playLocally{false};
  // Waits until the queued local-listening work has run (for tests).
  void syncLocal();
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
  void startLocal(std::shared_ptr<const std::vector<float>> buf);
  void fadeAll();
  static std::vector<BedMixer::Loop> loopsOf(const std::vector<Clip>& clips, double fadeIn);
  // On the "sfx" queue: the local player's effects and beds, and the output
  // that mixes them; false when the output cannot play.
  bool ensureLocal();

  TryLock lock_;
  std::array<Voice, kMaxVoices> voices_;
  int count_ = 0;
  BedMixer beds_;

  std::mutex cacheLock_;
  QString cachedKey_;
  std::shared_ptr<const std::vector<float>> cached_;
  bool lastCached_ = false;

  std::unique_ptr<SerialQueue> queue_;  // made on first local use
  std::mutex queueLock_;
  SerialQueue& queue();
  std::unique_ptr<SFX> local_;
  std::unique_ptr<AudioOutput> localOut_;
};

}  // namespace pellavo
