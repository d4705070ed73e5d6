#pragma once
// One recorded source segment read forward, frame by frame, as BGRA pictures
// carrying the segment's colour tags again. frame(pts) hands out the last
// picture whose time is not after pts (the first one before it); it never goes
// back, so asking for an earlier time returns the current picture again.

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

class TakeSourceStream {
 public:
  // `start` is the segment's start in 90 kHz ticks, added to every time.
  static Result<std::unique_ptr<TakeSourceStream>> open(const QString& path, const std::map<QString, QString>& colors,
                                                        int64_t start);
  ~TakeSourceStream();
  TakeSourceStream(const TakeSourceStream&) = delete;
  TakeSourceStream& operator=(const TakeSourceStream&) = delete;

  PixelBufferRef frame(int64_t pts);
  // Time of the picture frame() handed out last.
  std::optional<int64_t> currentPTS() const;

 private:
  using Timed = std::pair<int64_t, PixelBufferRef>;
  TakeSourceStream() = default;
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
};

}  // namespace pellavo
