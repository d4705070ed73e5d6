#pragma once
// The camera helper's heart: the newest picture from the studio (or the
// placeholder once it is a second old), the outputs that serve it, the count
// of watchers behind "clnt", and the studio's "quit". Everything but the
// watcher count runs on the "pellavo.camera" queue.

#include "camera-extension/CameraOutput.h"
#include "camera-extension/CameraProtocol.h"
#include "camera-extension/SinkMemory.h"
#include "platform/SerialQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pellavo::camera {

class CameraCore {
 public:
  struct Services {
    std::function<void(bool watched)> clients;           // on every change of the watched state
    std::function<void(message::Outputs)> outputs;       // on every change of the open outputs
    std::function<void(int status)> exit;                // ends the process
  };
  static constexpr double kFresh = 1.0;         // a picture this old shows the placeholder
  static constexpr double kTick = 1.0 / 30.0;
  static constexpr double kRetry = 5.0;         // outputs that are missing are tried again
  static constexpr double kQuitDelay = 0.05;
  // With no studio feeding it, the helper ends once nobody has watched for this long.
  static constexpr double kLinger = 60.0;

  // `outputs` in order: PipeWire first, then v4l2loopback (either may be absent in tests).
  CameraCore(SerialQueue& queue, std::vector<std::unique_ptr<CameraOutput>> outputs, Services hooks,
             double linger = kLinger);
  ~CameraCore();
  CameraCore(const CameraCore&) = delete;
  CameraCore& operator=(const CameraCore&) = delete;

  // Opens the outputs and starts the tick; on the queue.
  void start();

  // The sink, on the queue.
  void setSink(std::shared_ptr<const SinkMemory> memory);
  // Takes the picture of a checked frame message as the newest; false (and
  // nothing read) when the message does not fit the memory.
  bool takeFrame(const message::Frame& frame);
  // The studio's "closed": the newest picture becomes the still shown while
  // the studio is away; on the queue.
  void keepClosingStill();
  // The feeding studio let go (its stop as it quits) or its connection ended
  // (a crash); on the queue.
  // From then, and from the start until a studio feeds it, the helper ends
  // after `linger` seconds in which nobody watched.
  void studioLeft();
  // Whether the end is counting down; on the queue.
  bool lingering() const { return lingerTimer_ != 0; }
  // Any thread: the studio's "quit"; only the text "1" ends the helper.
  void handleQuit(const QByteArray& value);

  // Any thread; never below zero.
  void adjustWatchers(int delta);
  bool watched() const;
  message::Outputs openOutputs() const;

  // The picture an output gets at `now`: the newest one while it is fresh, else the placeholder.
  PictureView current(double now) const;
  const std::vector<uint8_t>& placeholder() const { return placeholder_; }
  // Grey 24 with a grey 140 bar of rows 538–542, columns 841–1079.
  static std::vector<uint8_t> makePlaceholder();

 private:
  void tick();
  void retryOutputs();
  // Starts or cancels the countdown to the end as the studio and the watchers say.
  void reviewLinger();

  SerialQueue& queue_;
  std::vector<std::unique_ptr<CameraOutput>> outputs_;
  Services hooks_;
  const std::vector<uint8_t> placeholder_;

  std::shared_ptr<const SinkMemory> memory_;
  int latestSlot_ = -1;
  double latestTime_ = 0;
  SerialQueue::TimerId tickTimer_ = 0;
  SerialQueue::TimerId retryTimer_ = 0;
  const double linger_;
  bool studioAway_ = true;
  std::vector<uint8_t> closingStill_;  // empty: none, the placeholder shows
  SerialQueue::TimerId lingerTimer_ = 0;
  message::Outputs reported_{};
  bool reportedOnce_ = false;

  mutable std::mutex watchLock_;
  int watchers_ = 0;
};

}  // namespace pellavo::camera
