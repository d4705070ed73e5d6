#pragma once
// A fake connection with a scripted RTMP server behind it, driven on the
// publisher's queue. The server answers the handshake and the commands the
// way the script says; the test decides when sends complete.

#include "output/rtmp/amf0/AMF0.h"
#include "output/rtmp/chunk/ChunkStream.h"
#include "output/rtmp/socket/Transport.h"
#include "output/rtmp/publisher/RTMPPublisher.h"
#include "platform/MediaClock.h"

#include <ostream>
#include <deque>
#include <memory>
#include <vector>

namespace pellavo {
inline void PrintTo(const RTMPPublisher::State& s, std::ostream* os) { *os << RTMPPublisher::describe(s).toStdString(); }
}  // namespace pellavo

namespace pellavo::testing {

struct ServerScript {
  bool autoReady = true;        // report ready as soon as started
  bool answerHandshake = true;  // S0+S1+S2 for C0+C1
  bool answerConnect = true;    // "_result" 1 for connect
  QString connectError;         // "_error" 1 with this code instead
  bool answerCreateStream = true;
  double streamId = 1;
  QString publishStatus = "NetStream.Publish.Start";  // empty: no answer
  QString publishDescription = "x";
  bool closeOnPublish = false;  // close the stream right after publish
  bool autoComplete = true;     // sends complete at once
};

class FakeConnection final : public rtmp::Transport, public std::enable_shared_from_this<FakeConnection> {
 public:
  FakeConnection(std::shared_ptr<SerialQueue> queue, ServerScript script, rtmp::ConnectOptions options)
      : options(std::move(options)), queue_(std::move(queue)), script_(std::move(script)) {}

  void setStateHandler(StateHandler handler) override { stateHandler_ = std::move(handler); }
  void start() override;
  void receive(size_t maximum, ReceiveHandler handler) override;
  void send(QByteArray data, SendCompletion done) override;
  void cancel() override;

  // On the queue (or through post): what the server side does.
  void report(rtmp::TransportState state, const QString& error = {});
  void deliver(QByteArray data, bool complete = false, std::optional<QString> error = {});
  void deliverServerMessage(uint8_t type, uint32_t csid, uint32_t msid, const QByteArray& payload);
  void deliverCommand(const std::vector<AMF0::Value>& values, uint32_t msid = 0);
  // Completes the oldest `count` outstanding sends (all when -1).
  void completeSends(int count = -1);
  int64_t outstandingBytes() const;

  // What the publisher wrote, and the messages the server read from it.
  QByteArray written;
  std::vector<rtmp::Message> messages;
  std::vector<QString> commands;
  bool started = false;
  bool cancelled = false;
  const rtmp::ConnectOptions options;

 private:
  void post(std::function<void()> work);
  void pump();
  void feedServer(const QByteArray& data);
  void onClientMessage(rtmp::Message& m);

  std::shared_ptr<SerialQueue> queue_;
  ServerScript script_;
  StateHandler stateHandler_;
  ReceiveHandler receiveHandler_;
  std::deque<std::tuple<QByteArray, bool, std::optional<QString>>> inbound_;
  std::deque<std::pair<int64_t, SendCompletion>> outstanding_;
  rtmp::ByteQueue serverIn_;
  rtmp::ChunkReader serverReader_;
  int serverPhase_ = 0;
};

// A publisher with fake connections, recorded timers and a fake clock.
struct PublisherHarness {
  // With `runTimers`, timers are recorded and also run at once, in order.
  explicit PublisherHarness(QString url = "rtmp://example.com/live", QString key = "stream-key",
                            bool runTimers = false);
  ~PublisherHarness();

  // Waits until no fake has work in flight.
  void settle();
  // Fires the recorded timer `index` on the queue and settles.
  void fire(size_t index);
  void fireDeadline(size_t index);
  // Brings a publisher that was started to live on the newest connection.
  std::shared_ptr<FakeConnection> last() const;
  template <class F>
  auto onQueue(F&& f) {
    return publisher->queue().sync(std::forward<F>(f));
  }

  FakeMediaClock clock;
  ServerScript script;
  std::vector<std::shared_ptr<FakeConnection>> connections;
  std::vector<std::pair<double, std::function<void()>>> timers;
  // Reply deadlines, recorded only; fire() them by hand.
  std::vector<std::pair<double, std::function<void()>>> deadlines;
  std::vector<RTMPPublisher::State> states;
  std::vector<LiveFeedback> feedback;
  std::shared_ptr<RTMPPublisher> publisher;
};

}  // namespace pellavo::testing
