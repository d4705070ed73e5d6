#pragma once
// A cheap, smoothed estimate of where the main face is in a stream of
// pictures: the centre and size of the largest face, relative to the picture.
// The frame engine offers pictures on its own thread and never waits; the
// tracker samples a few of them (every 0.35 s of picture time while the face
// moves, down to every 2 s while it is steady or absent), detects on its own
// queue and keeps the result under a short lock for readers on any thread.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "vision/faces/FaceDetector.h"

#include <QPointF>
#include <QSizeF>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class FaceTracker {
 public:
  // Relative to the picture (0 to 1), origin at the bottom left.
  struct Face {
    QPointF center;
    QSizeF size;
    bool operator==(const Face&) const = default;
  };
  struct Reading {
    std::optional<Face> face;
    double seenAt = 0;  // picture time of the analysis that last found a face
  };

  static constexpr double kInterval = 0.35;
  static constexpr double kLongestGap = 2.0;

  // The tracker of the program pictures, with BlazeFace (the OpenCV cascade
  // when its model is missing).
  // Process-wide: a cross-thread exchange over a loaded vision network: the frame engine offers program pictures on its thread and readers on any thread take the face.
  static FaceTracker& shared();

  // Seconds after the first offered picture of the process (on any tracker)
  // during which every picture is ignored. Settable for diagnostics and tests.
  // Process-wide: a switch of the whole process, set once by the command line or a lab before anything reads it.
  static std::atomic<double> warmup;
  // Media-clock time of the first feed in the process; none before it.
  static std::optional<double> startTime();

  explicit FaceTracker(std::unique_ptr<FaceDetector> detector);
  ~FaceTracker();
  FaceTracker(const FaceTracker&) = delete;
  FaceTracker& operator=(const FaceTracker&) = delete;

  // Offers a picture with its time in seconds; returns at once. Accepted only
  // when no analysis is pending and the spacing since the last accepted
  // picture has passed.
  void feed(PixelBufferRef picture, double time);

  Reading read() const;
  // Ignores offered pictures while set (a moment is playing). Any thread.
  void setPaused(bool paused) { paused_.store(paused); }
  bool paused() const { return paused_.load(); }

  // The current spacing between analyses, and whether one is pending.
  double gap() const;
  bool busy() const;

 private:
  std::optional<Face> detect(const PixelBuffer& picture);
  void apply(const std::optional<Face>& found, double time);

  std::unique_ptr<FaceDetector> detector_;  // used on queue_ only
  // The last picture analysed (by serial) and what was found in it; queue_ only.
  struct Detected {
    uint64_t serial = 0;
    std::optional<Face> face;
  };
  std::optional<Detected> detected_;
  std::atomic<bool> paused_{false};

  mutable std::mutex lock_;
  bool busy_ = false;
  double last_ = 0;
  std::optional<Face> face_;
  double seenAt_ = 0;
  double lastAnalysis_ = -1;  // picture time of the analysis applied last
  double gap_ = kInterval;

  // Last, so that it is joined before the fields its work uses go away.
  SerialQueue queue_{"face-tracker"};
};

}  // namespace pellavo
