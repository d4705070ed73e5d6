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

class SeekableSource {
 public:
  // `start` is the segment's start in 90 kHz ticks, added to every time.
  static Result<std::unique_ptr<SeekableSource>> open(const QString& path, const std::map<QString, QString>& colors,
                                                        int64_t start);
  ~SeekableSource();
  SeekableSource(const SeekableSource&) = delete;
  SeekableSource& operator=(const SeekableSource&) = delete;

  PixelBufferRef frame(int64_t pts);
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

 private:
  using Timed = std::pair<int64_t, PixelBufferRef>;
  SeekableSource() = default;
  std::optional<Timed> readNext();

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
};

}  // namespace pellavo
