#pragma once
// A transition kit's video: progress 0 shows its first frame, progress 1 its
// last, whatever the transition's duration. Two sides hand frames out:
//  - live (`liveFrame`, the compositor's queue): never waits. A decoder on
//    the serial queue "pellavo.transition-video" keeps a few frames ready
//    ahead of the highest frame asked for; when it is late the last shown
//    frame is shown again. The first four frames stay cached across takes,
//    so a switch shows video at once.
//  - exact (`frame`, checks and offline renders): blocks until the frame is
//    decoded, reading forward from where it stopped and starting again from
//    the first frame when asked to go back.
// Every picture carries its place in the clip in its origin: frame i lies at
// x = −65536 × i / max(frameCount − 1, 1), y = 0.

#include "platform/picture/Picture.h"
#include "engine/compositor/KitTransition.h"

#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pellavo {

class SerialQueue;

class KitTransitionVideoFile : public KitTransitionVideo, public std::enable_shared_from_this<KitTransitionVideoFile> {
 public:
  static constexpr int kMinFrames = 2;
  static constexpr int kMaxFrames = 360;
  static constexpr int kMaxSide = 4096;
  static constexpr int kHeadFrames = 4;
  static constexpr size_t kMaxReady = 10;

  // None when the file has no video stream, no frame rate or no duration.
  static std::shared_ptr<KitTransitionVideoFile> open(const QString& path);
  ~KitTransitionVideoFile() override;

  // The authoring check: too few or too many frames, too large, undecodable.
  std::optional<QString> problem();
  int frameIndex(double progress) const;

  std::optional<Picture> frame(double progress) override;
  std::optional<Picture> liveFrame(double progress, double take) override;
  // Rewinds the live side when it has been idle for more than half a second.
  void primeIfIdle();
  // Forgets all live state and closes the background reader.
  void reset();

  const QString& path() const { return path_; }
  int frameCount() const { return frameCount_; }
  int width() const { return width_; }
  int height() const { return height_; }
  double fps() const { return fps_; }
  double start() const { return start_; }

  // For tests and diagnostics: waits until the decoder has nothing queued.
  void settle();
  struct LiveState {
    int want = 0, decoded = -1, generation = 0, lastIdx = 0, readyCount = 0, headCount = 0;
    double stride = 1;
    bool filling = false;
    std::optional<int> shown, firstReady;
  };
  LiveState liveState() const;

  class Reader;  // sequential decoding from a start time (internal)

 private:
  KitTransitionVideoFile() = default;
  using Indexed = std::pair<int, Picture>;
  struct Job {
    int generation = 0;
    int index = 0;
  };

  std::unique_ptr<Reader> makeReader(double fromSeconds, bool fromStart) const;
  void rewind();
  void startFilling();
  std::optional<Job> nextDecode();
  void fill();
  void closeReader();
  void closeExact();

  QString path_;
  int frameCount_ = 1;
  int width_ = 0, height_ = 0;
  double fps_ = 0;
  double start_ = 0;
  std::unique_ptr<SerialQueue> queue_;

  mutable std::mutex lock_;  // the live fields up to head_
  std::deque<Indexed> ready_;
  std::optional<Indexed> shown_;
  std::optional<double> take_;
  std::optional<double> finished_;
  int want_ = 0;
  int decoded_ = -1;
  int generation_ = 0;
  bool filling_ = false;
  double lastAsk_ = 0;
  double stride_ = 1.0;
  int lastIdx_ = 0;
  std::vector<Indexed> head_;

  // On queue_ only.
  std::unique_ptr<Reader> reader_;
  int readerGeneration_ = -1;

  std::mutex exactLock_;
  std::unique_ptr<Reader> exactReader_;
  std::optional<Indexed> exactCurrent_;
  std::optional<Indexed> exactNext_;
};

}  // namespace pellavo
