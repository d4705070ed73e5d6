#pragma once
// One recorded source segment (or any video file) read as BGRA pictures
// carrying the segment's colour tags again. frame(pts) hands out the last
// picture whose time is not after pts (the first one before it). Playing
// forward reads on from where the decoder is; a jump back, or more than 3 s
// ahead, seeks to the keyframe before the target and decodes forward, which is
// frame-exact because the demuxer indexes every fragment when it opens.

#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace pellavo {

class Demuxer;
class Decoder;
class DecodedPicture;

class SeekableSource {
 public:
  // `start` is the segment's start in 90 kHz ticks, added to every time.
  // `decodeThreads` 0 leaves the decoder's threads to the codec.
  static Result<std::unique_ptr<SeekableSource>> open(const QString& path, const std::map<QString, QString>& colors,
                                                        int64_t start, int decodeThreads = 0);
  ~SeekableSource();
  SeekableSource(const SeekableSource&) = delete;
  SeekableSource& operator=(const SeekableSource&) = delete;

  PixelBufferRef frame(int64_t pts);
  // The picture frame(pts) gives, as the file's own planes in video-range
  // BT.709 NV12 where they are that already (see DecodedPicture::videoRangeNv12)
  // and `width` × `height`; as frame(pts) gives it otherwise.
  PixelBufferRef frameAsNv12(int64_t pts, int width, int height);
  // A new reading from a quarter second before `pts` (at least the file's start).
  void seek(int64_t pts);
  // The next decoded picture with its time; none at the end or after a failure.
  std::optional<std::pair<int64_t, PixelBufferRef>> next();
  // Forward reading covers jumps up to this many 90 kHz ticks.
  static constexpr int64_t kReadAhead = 270000;
  // Seeks done so far (a first read counts as one).
  int seeks() const { return seeks_; }
  // Time of the picture frame() handed out last.
  std::optional<int64_t> currentPTS() const;
  // Why the stream is read no further: its pictures' times run backwards or
  // outside the stream's span, or its seeks keep missing the picture they
  // aim at (a damaged index). From then on there are no pictures.
  const std::optional<Failure>& broken() const { return broken_; }
  // Seeks in a row that miss before the stream counts as broken.
  static constexpr int kMostMissedSeeks = 8;

 private:
  // A decoded picture, converted only when handed out, and once per form.
  struct Held {
    std::shared_ptr<DecodedPicture> pending;
    PixelBufferRef bgra;
    PixelBufferRef nv12;
    bool triedNv12 = false;
  };
  using Timed = std::pair<int64_t, Held>;
  SeekableSource() = default;
  std::optional<Timed> readNext();
  // Moves the current picture up to `pts`; false when there is none.
  bool reach(int64_t pts);
  // Whether the current picture is the one for `pts` without a seek.
  bool holds(int64_t pts) const;
  PixelBufferRef bgraOf(Held& held);

  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  int stream_ = -1;
  int64_t start_ = 0;
  std::optional<ColorTags> tags_;
  std::deque<Timed> decoded_;
  std::optional<Timed> current_;
  std::optional<Timed> next_;
  bool ended_ = false;
  bool drained_ = false;
  int seeks_ = 0;
  int64_t firstPicture_ = 0;  // the time of the stream's first picture, at most
  std::optional<double> lastTime_;  // of the picture decoded last since the seek
  int missedSeeks_ = 0;
  std::optional<Failure> broken_;
};

}  // namespace pellavo
