#pragma once
// The inside of the ingest server: its state on the queue and the sessions.

#include "output/rtmp/amf0/AMF0.h"
#include "output/rtmp/chunk/ChunkStream.h"
#include "output/rtmp/ingest/RTMPServer.h"
#include "output/rtmp/socket/TcpListener.h"

#include <map>
#include <mutex>

namespace pellavo {

class RTMPSession : public std::enable_shared_from_this<RTMPSession> {
 public:
  enum class Phase { c0c1, c2, chunks };

  RTMPSession(uint64_t id, std::shared_ptr<rtmp::Transport> conn, QString peer, std::weak_ptr<RTMPServer::Core> server,
              double created);

  // On the server's queue.
  void start();
  void close(const QString& logText);
  void finish();

  const uint64_t id;
  const std::shared_ptr<rtmp::Transport> conn;
  const QString peer;
  const double created;
  std::function<void()> onClose;
  std::optional<QString> streamKey;
  bool closed = false;

 private:
  void receiveNext();
  void onReceive(const QByteArray& data, bool complete, const std::optional<QString>& error);
  void process();
  void handleMessage(rtmp::Message& m);
  void handleCommand(const std::vector<AMF0::Value>& values);
  void handlePublish(double txn, const std::vector<AMF0::Value>& values);
  void handleVideo(uint32_t ts, const QByteArray& payload);
  void sendMessage(uint8_t type, uint32_t csid, uint32_t msid, const QByteArray& payload);
  void send(QByteArray bytes);

  std::weak_ptr<RTMPServer::Core> server_;
  rtmp::ByteQueue buf_;
  Phase phase_ = Phase::c0c1;
  rtmp::ChunkReader reader_;
  rtmp::IngestVideo video_;
  std::optional<QString> failure_;
  // Bytes handed to the connection and not yet to the system: a client that
  // never reads its replies would otherwise grow them without end.
  size_t queued_ = 0;
};

struct RTMPServer::Core : std::enable_shared_from_this<RTMPServer::Core> {
  static constexpr size_t kMaxSessions = 16;
  static constexpr size_t kMaxSessionsPerAddress = 4;
  static constexpr double kPublishWindow = 15.0;
  // A session that has not published a registered key this long may lose its
  // slot to a newcomer; a younger one is a camera on its way and keeps it.
  static constexpr double kEvictableAfter = 5.0;
  // What one session may have waiting to be sent; replies are small and the
  // ingest sends no media.
  static constexpr size_t kMaxQueuedReplies = 256 * 1024;
  // One address may make room for itself this often within the window.
  static constexpr size_t kEvictionsPerAddress = 4;
  static constexpr double kEvictionWindow = 10.0;
  // Refused connections are logged together, one line per interval at most.
  static constexpr double kRefusalLogInterval = 10.0;

  explicit Core(Options options);

  // On the queue.
  void listen();
  void accept(std::shared_ptr<rtmp::Transport> connection, const QString& peer);
  void sweep();
  // Closes `connection` at once and counts it for the next refusal line.
  void refuse(const std::shared_ptr<rtmp::Transport>& connection, const QString& reason);
  void logRefusals(double now);
  // The session a newcomer from `peer` may replace, or none.
  std::shared_ptr<RTMPSession> evictionFor(const QString& peer, double now);
  void registerPublisher(const QString& key, const std::shared_ptr<RTMPSession>& session);
  void removePublisherOf(const QString& key);
  // The key's sink, looked up under the lock.
  Sink sinkFor(const QString& key);

  const Options options;
  std::shared_ptr<SerialQueue> q;

  std::mutex lock;  // guards sinks
  std::map<QString, Sink> sinks;

  std::shared_ptr<rtmp::TcpListener> listener;
  std::atomic<uint16_t> boundPort{0};
  std::map<uint64_t, std::shared_ptr<RTMPSession>> sessions;
  std::map<QString, uint64_t> publishers;
  uint64_t nextId = 1;
  bool sweeping = false;
  std::map<QString, std::vector<double>> evictions;  // per address, when it made room lately
  std::map<QString, int> refusals;                   // per reason, since the last line
  std::optional<double> lastRefusalLine;
};

}  // namespace pellavo
