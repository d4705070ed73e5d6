#pragma once
// One video track's pictures for a composition reader, decoded on a queue of
// their own ("editor-decode") so that decoding overlaps composing. While the
// reader asks frames in order, a few frames past the last one asked are
// decoded ahead; a jump (back, or past what is decoded ahead) drops them and
// reads from the new frame, the source seeking as the renderer's does, so
// the pictures are the ones a plain forward read would give.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class SeekableSource;

class TrackDecoder {
 public:
  // What the reader's frame n needs of the track: a file and the time in it
  // (seconds from the file's first picture). None where the track shows nothing.
  struct Pick {
    QString file;
    double source = 0;
    // Valid where the picture makes the whole frame: the file's pictures
    // of this size are wanted as its own planes
    // (SeekableSource::frameAsNv12), not as BGRA.
    QSize whole{};
  };
  // Called on the decode queue, so it reads only what stays put while the decoder lives.
  using Plan = std::function<std::optional<Pick>(int64_t n)>;
  // Frames decoded past the last one asked for.
  static constexpr int64_t kAhead = 3;
  struct Options {
    int threads = 0;  // the decoder's; 0 leaves them to the codec
    int64_t ahead = kAhead;
  };

  explicit TrackDecoder(Plan plan);
  TrackDecoder(Plan plan, Options options);
  // Queued decoding is dropped; a frame being decoded is finished first.
  ~TrackDecoder();
  TrackDecoder(const TrackDecoder&) = delete;
  TrackDecoder& operator=(const TrackDecoder&) = delete;

  // The track's picture for frame n (none where it shows nothing), waited for
  // when it is not decoded yet.
  PixelBufferRef frame(int64_t n);
  // Pictures decoded and still held for frames not asked yet, or the last one asked.
  int held() const;
  // Why a file of the track could not be read on (see SeekableSource::broken).
  std::optional<Failure> broken() const;

 private:
  void queueUpTo(int64_t last);  // under lock_
  void decode(int run, int64_t n);
  PixelBufferRef read(const Pick& pick);

  Plan plan_;
  Options options_;
  // The decode queue's own: the file being read.
  QString file_;
  double fileStart_ = 0;  // the stream's first time, which the pictures' times include
  std::unique_ptr<SeekableSource> source_;

  mutable std::mutex lock_;
  std::condition_variable decoded_;
  int run_ = 0;          // a jump starts a new run; work of an older one is dropped
  int64_t first_ = 0;    // the last frame asked in this run: earlier ones are let go
  int64_t queued_ = -1;  // the last frame queued in this run (below first_: no run yet)
  std::map<int64_t, PixelBufferRef> ready_;  // this run's decoded frames, a null one where nothing shows
  std::optional<Failure> broken_;
  bool stopping_ = false;
  SerialQueue queue_{"editor-decode"};  // last: drained before the fields above go
};

}  // namespace pellavo
