#pragma once
// Writes one camera, screen or guest source of a take as the source delivered
// it: a movie per picture size ("sources/3.mov", then "sources/3-2.mov"…),
// every picture stamped on a 90 kHz clock counted from the take's start so
// that the decision list can name it again.
//
// Pictures arrive on the source's thread; stamping takes a short lock and the
// encoding runs on the recorder's own queue. A picture that finds the queue
// full is counted as dropped rather than waited for.

#include "output/takes/TakeFormat.h"
#include "platform/picture/PixelBuffer.h"

#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class SerialQueue;

// Average rate of a source file: pixels × 30 × bits per pixel, within
// 3 to 40 Mbit/s. `bitsPerPixel` is the text of PELLAVO_TAKE_BPP; anything
// but a finite positive number counts as unset (0.12).
int64_t takeSourceBitRate(int width, int height, const std::optional<QString>& bitsPerPixel);
int64_t takeSourceBitRate(int width, int height);  // reads the environment

class TakeSourceRecorder {
 public:
  using ProblemHandler = std::function<void(const QString& text)>;
  static constexpr int kRecent = 48;
  static constexpr int kQueueLimit = 4;

  TakeSourceRecorder(QString id, QString name, QString kind, int order, QString sourcesFolder, double clockStart);
  ~TakeSourceRecorder();
  TakeSourceRecorder(const TakeSourceRecorder&) = delete;
  TakeSourceRecorder& operator=(const TakeSourceRecorder&) = delete;

  void setOnProblem(ProblemHandler handler);

  // Stamps the picture and queues it for writing; none once the recorder has
  // failed. `time` is the picture's media-clock time.
  std::optional<std::array<int64_t, 2>> append(const PixelBufferRef& picture, double time);
  // [segment, presentation time] of a recent picture, found by its serial.
  std::optional<std::array<int64_t, 2>> stampOf(uint64_t serial) const;

  // Closes the current file; `done` runs on the recorder's queue once it is.
  void finish(std::function<void()> done);

  const QString& id() const { return id_; }
  const QString& name() const { return name_; }
  const QString& kind() const { return kind_; }
  int order() const { return order_; }
  // The records of the files opened so far; complete once finish() is done.
  std::vector<TakeFormat::Manifest::Segment> segments() const;

 private:
  struct Writer;
  void write(const PixelBufferRef& picture, int64_t segment, int64_t pts);
  void openSegment(const PixelBufferRef& picture, int64_t segment);
  void closeSegment();
  void fail(const QString& text);

  const QString id_;
  const QString name_;
  const QString kind_;
  const int order_;
  const QString folder_;
  const double clockStart_;

  mutable std::mutex lock_;
  ProblemHandler onProblem_;
  int width_ = 0;
  int height_ = 0;
  int64_t segment_ = -1;
  int64_t lastPTS_ = -1;
  std::deque<std::pair<uint64_t, std::array<int64_t, 2>>> recent_;
  bool failed_ = false;
  bool finishing_ = false;
  int queued_ = 0;
  int64_t queuedSegment_ = -1;  // a segment's first picture opens its file and is never dropped
  std::map<int64_t, int64_t> dropped_;  // per segment
  std::vector<TakeFormat::Manifest::Segment> segments_;

  // Used only on the queue.
  std::unique_ptr<Writer> writer_;
  std::unique_ptr<SerialQueue> queue_;
};

}  // namespace pellavo
