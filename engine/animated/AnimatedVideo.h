#pragma once
// Video files as pictures for a moment: a live source decodes ahead on its
// own queue and never blocks its caller; an exact source decodes on the
// caller's thread and answers the frame on screen at exactly that time.

#include "platform/SerialQueue.h"
#include "platform/media/MediaTypes.h"
#include "platform/picture/Picture.h"

#include <QString>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class Demuxer;
class Decoder;

// The two process-wide switches, each on unless its environment variable
// (PELLAVO_VIDEOYUV, PELLAVO_VTDECODE) is exactly "off". YUV pictures need
// both: there is one decoding path here, so the second only forces BGRA.
struct VideoSwitches {
  bool yuv = true;
  bool direct = true;
  static VideoSwitches current();
  static void setForTesting(std::optional<VideoSwitches> switches);
};

// The opened file: its first video track and what the pictures need.
struct VideoSource {
  StreamInfo stream;
  double start = 0;     // never negative
  double duration = 0;  // above 0.05
  int rotation = 0;     // clockwise degrees to stand upright
  // 8-bit 4:2:0 H.264 or HEVC without alpha.
  bool plain = false;
  // None for a missing file or track, a track of `minimum` seconds or less,
  // or a picture over 16384 on a side.
  static std::optional<VideoSource> open(const QString& path, double minimum = 0.05);
  PixelFormat pictureFormat() const;
  // Threads of its decoder when it plays live: one up to HD, where a core
  // decodes many times faster than the clip plays and threads that take
  // turns on frames only add to the cost; two above, so that a large clip
  // keeps its rate. (An export waits for its pictures: its reader keeps two.)
  int liveDecoderThreads() const;
};

// One pass over a file, decoded pictures in presentation order.
class VideoPass {
 public:
  enum class Step { frame, end, failed };
  // From the key frame at or before `from` (seconds of the track), when given.
  // With `tellsChanges`, its 4:2:0 pictures tell where they differ from
  // the ones before (DecoderOptions), as a live clip's do.
  static std::unique_ptr<VideoPass> open(const QString& path, const VideoSource& source, int threads,
                                         double from = 0, bool tellsChanges = false);
  ~VideoPass();
  Step next(VideoFrame& frame);
  // The same pass again from the key frame at or before `from`, keeping the
  // file open and the decoder with its threads; false when the file cannot
  // seek, and the pass must be opened anew.
  bool restart(const VideoSource& source, double from = 0);

 private:
  VideoPass() = default;
  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  int stream_ = -1;
  bool drained_ = false;
  std::deque<VideoFrame> pending_;
};

// The buffer turned clockwise by 90, 180 or 270 degrees (BGRA only); the
// buffer itself for any other angle or format.
PixelBufferRef turnedBuffer(const PixelBufferRef& buffer, int degrees);

class LiveVideo : public std::enable_shared_from_this<LiveVideo> {
 public:
  static constexpr size_t kAhead = 4;
  explicit LiveVideo(QString path);
  ~LiveVideo();

  // The picture for a time on the caller's clock; never waits for decoding.
  // `position`, when given, receives the picture's time in the file (counted
  // on over loops), which is what a recording keeps of it.
  std::optional<Picture> frame(double now, double* position = nullptr);
  // Stops reading for good (on eviction).
  void close();

  double used = 0;  // media clock of the last request; guarded by the cache's lock
  SerialQueue& queue() { return queue_; }
  size_t readyCount() const;
  bool failed() const;

 private:
  struct Timed {
    double time = 0;
    Picture picture;
  };
  void fill();

  const QString path_;
  mutable std::mutex lock_;
  std::deque<Timed> ready_;
  std::optional<Timed> shown_;
  bool filling_ = false;
  bool failed_ = false;
  bool closed_ = false;
  std::optional<double> origin_;
  double last_ = 0;
  double half_ = 1.0 / 60;
  // Touched only on the queue.
  std::optional<VideoSource> source_;
  std::unique_ptr<VideoPass> pass_;
  double base_ = 0;
  bool got_ = false;
  SerialQueue queue_;
};

class ExactVideo {
 public:
  ExactVideo(QString path, VideoSource source);
  ~ExactVideo();
  std::optional<Picture> frame(double time);
  double used = 0;

 private:
  struct Timed {
    double time = 0;
    Picture picture;
  };
  const QString path_;
  VideoSource source_;
  std::unique_ptr<VideoPass> pass_;
  std::optional<Timed> current_;
  std::optional<Timed> next_;
};

}  // namespace pellavo
