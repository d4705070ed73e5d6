#pragma once
// One simulated guest browser: its own WebRTC connection that offers a
// microphone (a steady tone), a 30 fps camera carrying a millisecond time
// code, a send-only screen slot and a data channel; it records what it hears
// and counts the return pictures. The offer, the answer and the candidates
// travel through whatever `Wire` the owner gives it (memory in the self-test,
// the guest service's WebSocket for the guest-sim program).

#include "guests/lab/GuestLabTools.h"
#include "guests/signal/GuestSignalMessage.h"

#include <QString>
#include <QStringList>

#include <mutex>

#include <atomic>
#include <functional>
#include <memory>

namespace pellavo {

class SerialQueue;
class PixelBufferPool;
namespace rtc {
class RtcConnection;
}

class SimGuest {
 public:
  static constexpr double kTones[4] = {1000, 1700, 2600, 3700};

  struct Wire {
    std::function<void(const QString& offer)> offer;
    std::function<void(const GuestCandidate& candidate)> candidate;
  };

  SimGuest(int k, Wire wire);
  ~SimGuest();

  void connect();
  void setAnswer(const QString& sdp);
  void addCandidate(const GuestCandidate& candidate);
  bool sendText(const QByteArray& text);
  void stop();

  const int k;
  const double tone;
  std::atomic<bool> silent{false};
  std::atomic<bool> iceConnected{false};
  std::atomic<int64_t> returnFrames{0};
  guestlab::Capture heard;
  // Data-channel texts from the host, in arrival order.
  QStringList messages() const;

 private:
  Wire wire_;
  std::unique_ptr<SerialQueue> queue_;  // "lab-guest": pending candidates
  std::unique_ptr<SerialQueue> audio_;  // "lab-audio"
  std::unique_ptr<SerialQueue> video_;  // "lab-video"
  std::shared_ptr<rtc::RtcConnection> pc_;
  std::shared_ptr<PixelBufferPool> pool_;
  mutable std::mutex messagesLock_;
  QStringList messages_;
  QList<GuestCandidate> pend_;
  bool remoteSet_ = false;
  static constexpr int64_t kMicBacklog = 20;  // 10 ms blocks: as many as the connection's sound source keeps
  double phase_ = 0;
  int64_t blocks_ = 0;  // microphone blocks sent; "lab-audio" only
  int64_t frame_ = 0;
};

}  // namespace pellavo
