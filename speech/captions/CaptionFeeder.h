#pragma once
// The recogniser's feeder: a thread that every 100 ms takes 4,800 samples
// from the ring (silence where the ring runs short), resamples them to
// 16 kHz and feeds them into the recognition session. Each feed, with its
// results or a failing session's error, is handed to `deliver` on the feeder
// thread, and the resampled sound, as the session gets it, to `heard`.

#include "speech/engine/SpeechRecognizer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct SwrContext;

namespace pellavo {

class CaptionRing;

class CaptionFeeder {
 public:
  static constexpr int kChunk = 4800;
  static constexpr double kPeriod = 0.1;

  struct Delivery {
    std::vector<RecognitionResult> results;
    double fedSeconds = 0;          // sound fed so far, the results' end
    std::optional<QString> error;  // the session failed; nothing follows
  };
  using Deliver = std::function<void(Delivery)>;
  // The sound as it is fed, with the seconds of it the session's results
  // are out for.
  using Heard = std::function<void(const float* samples, size_t count, double heard)>;

  CaptionFeeder(CaptionRing& ring, std::unique_ptr<SpeechRecognizer::Session> session, Deliver deliver,
                Heard heard = {});
  // Stops and joins; the session ends with the thread.
  ~CaptionFeeder();
  CaptionFeeder(const CaptionFeeder&) = delete;
  CaptionFeeder& operator=(const CaptionFeeder&) = delete;

  // The deadline after the one just slept to, given the time of waking: a
  // schedule more than 1 s behind restarts from now, anything less is worked
  // off chunk after chunk.
  static double nextDeadline(double previous, double now);

  // Reads of the ring so far, and the last of them by whose feed the session
  // had heard all the sound read before it: its results are handed to
  // `deliver` before this says so. A caller that saw the ring empty after
  // the reads() it noted knows every result of that sound is out once
  // heardThrough() passes them.
  int64_t reads() const { return reads_.load(); }
  int64_t heardThrough() const { return heardThrough_.load(); }

 private:
  void run();

  CaptionRing& ring_;
  std::unique_ptr<SpeechRecognizer::Session> session_;
  Deliver deliver_;
  Heard heard_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> reads_{0};
  std::atomic<int64_t> heardThrough_{0};
  std::thread thread_;
};

// 48 kHz mono to 16 kHz mono with libswresample.
class CaptionResampler {
 public:
  CaptionResampler();
  ~CaptionResampler();
  CaptionResampler(const CaptionResampler&) = delete;
  CaptionResampler& operator=(const CaptionResampler&) = delete;
  bool ok() const { return swr_ != nullptr; }
  // Appends what came out (may be empty).
  void convert(const float* in, int count, std::vector<float>& out);

 private:
  ::SwrContext* swr_ = nullptr;
};

}  // namespace pellavo
