#pragma once
// Frames of one movie file at chosen times: the nearest decoded picture after
// a seek to the keyframe before, upright by the track's rotation and fitted
// into a box. One decoder is kept for every frame asked of the file. Not
// thread-safe; any one thread.

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace pellavo {
class Demuxer;
class Decoder;
class PictureScaler;
}  // namespace pellavo

namespace pellavo::shorts {

class FrameGrabber {
 public:
  // None when the file cannot be opened or has no video.
  static std::unique_ptr<FrameGrabber> open(const QString& path);
  ~FrameGrabber();

  // The picture within a quarter second of `seconds` (else the nearest
  // decoded), upright, fitted into `width` × `height` without enlarging it.
  std::optional<QImage> grab(double seconds, int width, int height);

 private:
  FrameGrabber();
  std::unique_ptr<Demuxer> demuxer_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<PictureScaler> scaler_;
  int stream_ = -1;
  int rotation_ = 0;
  double start_ = 0;
};

}  // namespace pellavo::shorts
