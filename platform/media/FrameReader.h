#pragma once
// One still picture out of a video file: thumbnails, posters, contact sheets.

#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QString>

namespace pellavo {

class FrameReader {
 public:
  // The first picture at or after `seconds` (the last one when the file ends
  // sooner), as BGRA. With `maxSide` > 0 the picture is scaled down to fit.
  // `decodeThreads` as in DecoderOptions (0: as many as the codec likes);
  // callers that read many pictures side by side do better with 1.
  static Result<PixelBufferRef> read(const QString& path, double seconds, int maxSide = 0, int decodeThreads = 0);
};

}  // namespace pellavo
