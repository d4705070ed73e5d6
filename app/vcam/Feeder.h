#pragma once
// The studio's half of the virtual camera's picture path: bound to the
// helper's socket, it takes the newest "__vcam__" picture on its own timer,
// copies it into a free slot of the shared memory and names the slot in a
// "frame" message. One unacknowledged frame fills the queue: the tick is
// skipped. While the helper says nobody watches, the timer slows to two
// pictures a second.

#include "camera-extension/CameraProtocol.h"
#include "camera-extension/SinkMemory.h"
#include "platform/SerialQueue.h"
#include "support/Result.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pellavo {

class FrameStore;

class Feeder {
 public:
  static constexpr double kFullInterval = 1.0 / 30.0;
  static constexpr double kIdleInterval = 0.5;
  static constexpr double kRecheck = 0.5;
  static constexpr double kFresh = 1.0;

  explicit Feeder(FrameStore& store);
  ~Feeder();
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  struct Helper {
    camera::message::Hello hello;
    std::optional<camera::message::Outputs> outputs;
  };
  // Connects to the helper at `socketPath` (our own user only) and reads its
  // greeting. With `bind`, hands it the shared memory and feeds it from then
  // on (replacing an earlier binding), unless `onlyVersion` is given and the
  // helper greets with another: that one is returned unbound. Main thread;
  // waits up to `seconds` (a helper greets at once; one that does not must
  // not hold the window).
  Result<Helper> connect(const QString& socketPath, bool bind, double seconds = 0.5, const QString& onlyVersion = {});
  // Starts the send timer unless it already exists or the feeder was stopped.
  void startTimer();
  // For good: cancels the send timer and waits for a running tick, so that
  // nothing is read after it returns (the studio quits; the frame store may go).
  void stop();
  // Drops the binding (the helper shows its placeholder, or the still sent
  // before), waiting up to a second for the helper to read what was sent.
  void unbind();
  bool bound() const;
  // As the studio quits: `still` (1920×1080, BGRA) as the last picture and
  // "closed", so that a program still watching sees it instead of a frozen
  // program picture. After stop(); whether it was sent.
  bool sendClosingStill(const uint8_t* still, int stride);
  // Sends "quit 1" to the helper at `socketPath`; whether it was sent.
  bool requestQuit(const QString& socketPath);

  // The helper's "clnt": none while unbound or before it said.
  std::optional<bool> clientWatching() const;
  std::optional<camera::message::Outputs> outputs() const;
  // Called on the feeder's queue when the bound helper goes away or its outputs change.
  void setOnClosed(std::function<void()> onClosed);
  void setOnOutputs(std::function<void(camera::message::Outputs)> onOutputs);

  // For tests and benchmarks.
  bool fullRate();
  int framesSent() const;
  SerialQueue& queue() { return queue_; }
  // One tick, as the timer runs it (on the queue).
  void sendFrame();

 private:
  struct Binding;
  void retime();
  void drain(const std::shared_ptr<Binding>& binding);

  FrameStore& store_;
  SerialQueue queue_{"vcam"};
  mutable std::mutex lock_;  // binding_, callbacks
  std::shared_ptr<Binding> binding_;
  std::function<void()> onClosed_;
  std::function<void(camera::message::Outputs)> onOutputs_;

  // Queue only, once the timer exists.
  SerialQueue::TimerId timer_ = 0;
  bool stopped_ = false;
  bool watchedNow_ = true;
  double checkedAt_ = 0;
  int framesSent_ = 0;
};

}  // namespace pellavo
