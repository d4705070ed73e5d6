#pragma once
// Writes one audio input of a take as AAC into "audio/<n>.m4a" and keeps the
// media-clock time of its first sample, so the editor can line it up with the
// decision list.
//
// append() runs on the audio device's thread: it copies into a ring made in
// advance and stamps the first block's arrival, and never allocates, locks or
// waits. A block that finds the ring full is not lost in time: the file gets
// the same length of silence in its place, so later sound keeps its time.

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class SerialQueue;

class TakeAudioRecorder {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  static constexpr int kKbps = 192;
  static constexpr double kDrainSeconds = 0.02;
  static constexpr int64_t kRingFrames = kSampleRate * 2;  // two seconds

  TakeAudioRecorder(QString path, double clockStart);
  ~TakeAudioRecorder();
  TakeAudioRecorder(const TakeAudioRecorder&) = delete;
  TakeAudioRecorder& operator=(const TakeAudioRecorder&) = delete;

  // `frames` interleaved stereo float frames that have just arrived.
  // Real-time safe.
  void append(const float* samples, int64_t frames);

  // Writes what is waiting and closes the file; `done` runs on the
  // recorder's queue once it is closed.
  void finish(std::function<void()> done);

  // Media-clock time of the first sample; none until a block was written.
  std::optional<double> firstClock() const;
  // File time of the first sample in 1/48000 s; none likewise.
  std::optional<int64_t> start() const;
  const QString& path() const { return path_; }
  // Frames in the ring that the queue has not taken yet.
  int64_t waitingFrames() const { return written_.load() - read_.load(); }
  // Frames replaced by silence because the ring was full.
  int64_t silencedFrames() const { return silenced_.load(); }

 private:
  struct Writer;
  struct Gap {
    int64_t at = 0;  // ring frames written before the dropped block
    int64_t frames = 0;
  };
  static constexpr int kGaps = 256;

  void drain(bool all);

  const QString path_;
  const double clockStart_;

  // Shared with the audio thread: single producer, single consumer.
  std::vector<float> ring_;
  std::atomic<int64_t> written_{0};  // frames put into the ring
  std::atomic<int64_t> read_{0};     // frames taken out by the queue
  std::array<Gap, kGaps> gaps_;
  std::atomic<int64_t> gapsWritten_{0};
  std::atomic<int64_t> gapsRead_{0};
  std::atomic<double> firstArrival_{-1.0};
  std::atomic<int64_t> firstFrames_{0};
  std::atomic<bool> done_{false};
  std::atomic<int64_t> silenced_{0};

  // Used only on the queue, published for the readers after finish.
  std::unique_ptr<Writer> writer_;
  std::atomic<bool> hasStart_{false};
  std::atomic<int64_t> start_{0};
  std::atomic<double> offset_{0};
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace pellavo
