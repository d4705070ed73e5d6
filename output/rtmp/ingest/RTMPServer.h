#pragma once
// A small RTMP server on TCP port 1935 that lets cameras and encoders on the
// local network push H.264 or HEVC video into the studio. A camera driver asks
// for a stream key, registers a sink for it and starts the server; each
// accepted connection becomes a session that answers a publishing client,
// accepts `publish` only for a registered key and hands every video message to
// the key's sink as Annex B with its presentation time. Audio is not taken.
//
// The listener, the sessions and their timers run on the serial queue "rtmp".

#include "output/rtmp/ingest/IngestVideo.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class RTMPServer {
 public:
  using Codec = FeedCodec;
  // Annex B bytes, the presentation time in milliseconds (none for parameter
  // sets) and the codec; called on the server's queue.
  using Sink = std::function<void(const QByteArray& annexB, std::optional<int64_t> ptsMs, Codec codec)>;

  struct Options {
    uint16_t port = 1935;  // 0 picks a free one (tests)
    QString bindAddress;   // empty: every address
  };

  explicit RTMPServer(Options options);
  // Closes the listener and every session on the server's queue before it returns.
  ~RTMPServer();
  RTMPServer(const RTMPServer&) = delete;
  RTMPServer& operator=(const RTMPServer&) = delete;

  // The port cameras are told to publish to.
  uint16_t port() const;
  // From any thread; starts listening unless a listener exists. Harmless to repeat.
  void start();

  // Stores the sink for the key; the newest registration wins.
  void registerSink(const QString& key, Sink sink);
  // The camera's driver stopped: the key takes no more feeds, and a session
  // publishing it is closed.
  void removeKey(const QString& key);

  // The stream key of a camera name: name, "-" and 16 random characters, kept
  // in the keychain under "rtmp.key." + name.
  static QString streamKey(const QString& name);
  // The part of a key before its first "-" (the camera name); what logs show.
  static QString keyName(const QString& key);
  // The local network's IPv4 address of this machine: the source address of
  // the default route, skipping container and bridge interfaces.
  static std::optional<QString> localAddress();

  // A synchronous look at the sessions (tests): how many are open.
  size_t sessionCount();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace pellavo
