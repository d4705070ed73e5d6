#pragma once
// Sends one encoded rendition to one destination over RTMP or RTMPS: the
// handshake and the command exchange of a publishing client, the encoder's
// FLV tag bodies as audio and video messages, a bounded send queue that drops
// video (never audio) when the network cannot keep up, signals back to the
// encoder, and reconnection with a doubling back-off until stopped or refused.
//
// Every field lives on the publisher's own serial queue "rtmp-" + label.

#include "output/encoder/LiveSink.h"
#include "output/rtmp/chunk/ChunkStream.h"
#include "output/rtmp/socket/TcpConnection.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace pellavo {

class Defaults;

namespace AMF0 {
struct Value;
}

class RTMPPublisher final : public LiveSink, public std::enable_shared_from_this<RTMPPublisher> {
 public:
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  struct Connecting {
    bool operator==(const Connecting&) const = default;
  };
  struct Live {
    bool operator==(const Live&) const = default;
  };
  struct Retrying {
    int attempt = 0;
    QString reason;
    bool operator==(const Retrying&) const = default;
  };
  struct Failed {
    QString text;
    bool operator==(const Failed&) const = default;
  };
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };
  using State = std::variant<Idle, Connecting, Live, Retrying, Failed, Stopped>;
  // "idle", "connecting", "live", "stopped", `retrying(attempt: 2, reason: "…")`, `failed("…")`.
  static QString describe(const State& state);

  struct Stats {
    State state;
    double kbps = 0;  // over the last two seconds
    int64_t dropped = 0;
    // Of `dropped`, the frames a publish costs however good the link: those
    // handed over before the first connection's publish was confirmed, and
    // those a connection lost while it waited for its first keyframe.
    int64_t droppedBeforeKeyframe = 0;
    int64_t reconnects = 0;
    std::optional<double> liveSince;
  };

  using StateHandler = std::function<void(const State&)>;

  // What the URL says about the server.
  struct Endpoint {
    QString host;
    uint16_t port = 1935;
    bool portGiven = false;
    bool tls = false;
    QString app;
    QString tcUrl;
  };
  // None for text that is not an rtmp or rtmps URL with a host, or whose
  // port is 0 or does not fit 16 bits.
  static std::optional<Endpoint> parseURL(const QString& url);

  // Which part of a destination create() cannot use, so a caller can name it:
  // the URL (see parseURL) or a key that is blank once trimmed. None when both are usable.
  enum class Unusable { url, key };
  static std::optional<Unusable> unusable(const QString& url, const QString& key);

  // The setting "rtmp.caFiles" names a destination's own CA file (PEM), trusted
  // beside the system's store: an object from "host:port" or "host" to the path,
  // for example {"stream.example.net:443": "/etc/ssl/private-ca.pem"}.
  // The entry of `setting` for the endpoint ("host:port" wins over "host"); empty when none.
  static QString caFileFor(const Endpoint& endpoint, const QJsonValue& setting);

  // The outside world of a publisher; tests replace the network and the timers.
  struct Environment {
    std::function<std::shared_ptr<rtmp::Transport>(std::shared_ptr<SerialQueue>, const rtmp::ConnectOptions&)> connect;
    // Runs the work on the publisher's queue after the delay.
    std::function<void(SerialQueue&, double seconds, std::function<void()>)> after;
    // Runs a deadline's check on the queue after the delay; the `after` of
    // the queue when empty (tests keep deadlines apart from other timers).
    std::function<void(SerialQueue&, double seconds, std::function<void()>)> deadline;
    // Extra trusted certificates for RTMPS, on top of the system's. Empty:
    // the destination's entry in the "rtmp.caFiles" setting of `defaults`, if any.
    QString caFile;
    const Defaults* defaults = nullptr;  // none: only the system's certificates
    // How long the handshake and each command reply may take before the
    // attempt counts as failed.
    double replyTimeout = 10;
    // An open connection on which nothing could be written this long is lost.
    double writeTimeout = 30;
  };

  // None when the URL or the trimmed key is unusable (unusable() says which). Reads
  // PELLAVO_RTMP_LIMIT_KBPS once; does not connect.
  static std::shared_ptr<RTMPPublisher> create(QString label, const QString& url, const QString& key,
                                               StateHandler onState, Environment environment);
  static std::shared_ptr<RTMPPublisher> create(QString label, const QString& url, const QString& key,
                                               StateHandler onState);
  ~RTMPPublisher() override;

  // From any thread; the work runs on the queue.
  void start(int64_t kbps);
  void stop();

  // LiveSink: hop onto the queue (run at once when called there).
  void setHeaders(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                  std::optional<QByteArray> metadata) override;
  void setFeedback(FeedbackHandler handler) override;
  void sendVideo(bool keyframe, uint32_t timestamp, QByteArray packet) override;
  void sendAudio(uint32_t timestamp, QByteArray packet) override;

  // A synchronous hop onto the queue.
  Stats stats();

  SerialQueue& queue() { return *queue_; }
  const QString& label() const { return label_; }
  const Endpoint& endpoint() const { return endpoint_; }

  // Back-off before the next attempt, given the failed attempts before this one:
  // 1, 2, 4, 8, 16, then 30 seconds.
  static double retryDelay(int attemptsBefore);
  // The user's text for a refusal code from the server.
  static QString failureMessage(const QString& code, const QString& description);
  // The server's description when it names neither the stream key nor the
  // address's path (servers echo the stream name); empty otherwise. The text
  // is shown in status lines and logged, where neither may appear.
  static QString shareableDescription(const QString& description, const QString& key, const Endpoint& endpoint);

 private:
  RTMPPublisher(QString label, Endpoint endpoint, QString key, StateHandler onState, Environment environment);

  // On the queue.
  void startOnQueue(int64_t kbps);
  void stopOnQueue();
  void connect();
  void onConnectionState(rtmp::TransportState state, const QString& error);
  void receiveNext();
  void onReceive(const QByteArray& data, bool complete, const std::optional<QString>& error);
  void process();
  void handleMessage(rtmp::Message& message);
  void handleCommand(const std::vector<AMF0::Value>& values);
  void sendCommand(const std::vector<AMF0::Value>& values, uint32_t chunkStream, uint32_t messageStream);
  void send(QByteArray bytes);
  void transmit(const std::shared_ptr<rtmp::Transport>& connection, QByteArray bytes);
  void retry(const QString& reason);
  // Gives the server `replyTimeout` seconds for the step named `step`; a
  // newer call or answered() ends the wait.
  void awaitReply(const QString& step);
  void answered() { ++replyGeneration_; }
  void fail(const QString& text);
  void dropConnection();
  void setState(State state);
  void setHeadersOnQueue(std::optional<QByteArray> video, std::optional<QByteArray> audio,
                         std::optional<QByteArray> metadata);
  void sendHeaders();
  void sendVideoOnQueue(bool keyframe, uint32_t timestamp, const QByteArray& packet);
  void sendVideoFrame(bool keyframe, uint32_t timestamp, const QByteArray& packet);
  void sendHeldAudio();
  void sendAudioOnQueue(uint32_t timestamp, const QByteArray& packet);
  void signal(LiveFeedback feedback);
  // At most one request every half second.
  void requestKeyframe(double now);
  void log(const QString& text) const;
  template <class F>
  void onQueue(F&& work);

  const QString label_;
  const Endpoint endpoint_;
  const QString key_;
  const StateHandler onState_;
  Environment env_;
  std::shared_ptr<SerialQueue> queue_;

  std::shared_ptr<rtmp::Transport> conn_;
  State state_ = Idle{};
  int phase_ = 0;
  rtmp::ByteQueue inbuf_;
  rtmp::ChunkReader reader_;
  uint64_t windowAck_ = 2'500'000;
  uint64_t received_ = 0;
  uint64_t lastAck_ = 0;
  uint32_t streamID_ = 1;
  bool publishing_ = false;
  std::optional<QByteArray> videoHeader_;
  std::optional<QByteArray> audioHeader_;
  std::optional<QByteArray> metadata_;
  std::optional<uint32_t> base_;
  bool waitingKeyframe_ = true;
  int64_t pending_ = 0;
  int64_t maxPending_ = 2'000'000;
  bool stopped_ = false;
  int attempt_ = 0;
  int64_t reconnects_ = 0;
  int64_t dropped_ = 0;
  int64_t droppedBeforeKeyframe_ = 0;
  std::optional<double> liveSince_;
  bool everLive_ = false;
  bool publishSent_ = false;
  int rejectedAfterPublish_ = 0;
  std::deque<std::pair<double, int64_t>> sentWindow_;
  FeedbackHandler feedback_;
  double lastCongested_ = 0;
  double lastKeyRequest_ = 0;
  std::optional<double> dropStart_;
  int64_t dropCount_ = 0;
  double limitKbps_ = 0;
  double nextFree_ = 0;
  uint64_t connectGeneration_ = 0;
  uint64_t replyGeneration_ = 0;
  // A confirmed publish lost sooner than this was refused, not live.
  static constexpr double kShortestPublish = 1.0;
  // Sound held while the connection waits for its first keyframe.
  static constexpr size_t kHeldAudioPackets = 256;
  static constexpr uint32_t kHeldAudioMs = 2000;
  std::deque<std::pair<uint32_t, QByteArray>> heldAudio_;
  int attemptBeforeConfirm_ = 0;
  bool everLiveBeforeConfirm_ = false;
};

template <class F>
inline void RTMPPublisher::onQueue(F&& work) {
  std::weak_ptr<RTMPPublisher> weak = weak_from_this();
  queue_->async([weak, w = std::forward<F>(work)]() mutable {
    if (auto self = weak.lock()) w(*self);
  });
}

}  // namespace pellavo
