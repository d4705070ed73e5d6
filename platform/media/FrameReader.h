#pragma once
// One still picture out of a video file: thumbnails, posters, contact sheets.

#include "platform/picture/PixelBuffer.h"
#include "support/Result.h"

#include <QString>

#include <memory>

namespace pellavo {

class FrameReader {
 public:
  // The first picture at or after `seconds` (the last one when the file ends
  // sooner), as BGRA. With `maxSide` > 0 the picture is scaled down to fit.
  // `decodeThreads` as in DecoderOptions (0: as many as the codec likes);
  // callers that read many pictures side by side do better with 1.
  static Result<PixelBufferRef> read(const QString& path, double seconds, int maxSide = 0, int decodeThreads = 0);

  // Kept open on one file for pictures at rising times, each the very
  // picture `read` gives. Seeking back to the keyframe before each time
  // decodes the same frames again; this decodes on from the picture before
  // unless the container knows a keyframe past it.
  explicit FrameReader(const QString& path, int decodeThreads = 0);

  // One file's container index held once for all readers made on it, each
  // with its own decoder and place in the file; readers on several threads
  // take turns at it. An MP4's index grows with the file (some 11 MB an
  // hour), so readers of a long file side by side share it. A container that
  // does not index every sample gives each reader its own opening instead.
  struct File;
  static std::shared_ptr<File> share(const QString& path);
  explicit FrameReader(std::shared_ptr<File> file, int decodeThreads = 0);
  ~FrameReader();
  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;
  Result<PixelBufferRef> at(double seconds, int maxSide = 0);

 private:
  struct Open;
  QString path_;
  std::shared_ptr<File> file_;
  int decodeThreads_;
  std::unique_ptr<Open> open_;
};

}  // namespace pellavo
