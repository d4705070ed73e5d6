#pragma once
// The checks' own camera: numbered 1280×720 pictures on a timer, published as
// "lab-cam" in the frame store and kept with their times, so that a program
// frame can be traced back to the very camera picture it showed.

#include "platform/SerialQueue.h"
#include "platform/picture/PixelBuffer.h"

#include <QImage>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {
class FrameStore;
class Take;
class TakeAudioRecorder;
}  // namespace pellavo

namespace pellavo::ReplayLab {

inline const QString kLabCamera = QStringLiteral("lab-cam");

// The lab camera's base picture, "lab-camera.jpg" of the resources (the kit
// previews' "standin-1.jpg" is their placeholder person, not this); none when
// missing or unreadable.
QImage labPicture();

class LabCamera : public std::enable_shared_from_this<LabCamera> {
 public:
  static constexpr int kWidth = 1280, kHeight = 720;

  // Publishes its pictures into `store`, which outlives the camera and its queue.
  explicit LabCamera(FrameStore& store);
  ~LabCamera();
  LabCamera(const LabCamera&) = delete;
  LabCamera& operator=(const LabCamera&) = delete;

  void start(double fps);
  void stop();
  // One picture now: drawn, kept and published.
  void produceFrame();

  // The frame number of a picture this camera made.
  std::optional<int> frameNumber(const PixelBuffer& picture) const;
  std::vector<std::pair<double, PixelBufferRef>> frames() const;

  // Frame `n` as drawn at `t` seconds after start; the same inputs give the same picture.
  PixelBufferRef draw(int n, double t) const;

 private:
  FrameStore& store_;
  mutable std::mutex lock_;
  std::vector<std::pair<double, PixelBufferRef>> frames_;
  std::map<uint64_t, int> index_;  // picture serial → frame number
  QImage base_;
  SerialQueue queue_{"lab-camera"};
  std::optional<SerialQueue::TimerId> timer_;
  double t0_ = 0;
};

// The synthetic microphone of a take test: 1.6 s of a 180 Hz tone with a
// little noise, then 0.8 s of silence, repeating, fed every 10 ms on "lab-mic".
class LabMicrophone {
 public:
  explicit LabMicrophone(const std::shared_ptr<Take>& take);
  ~LabMicrophone();
  void stop();

 private:
  std::shared_ptr<TakeAudioRecorder> recorder_;
  SerialQueue queue_{"lab-mic"};
  std::optional<SerialQueue::TimerId> timer_;
  int64_t count_ = 0;
  double phase_ = 0;
};

}  // namespace pellavo::ReplayLab
