// One accepted connection of the ingest server: the server side of the
// handshake, the chunk stream with the server's limits, the commands of a
// publishing client and the video messages.

#include "output/rtmp/chunk/Handshake.h"
#include "output/rtmp/ingest/RTMPServerCore.h"
#include "support/LogLine.h"

namespace pellavo {

namespace {
// Upper bound for one read: 1,048,576 bytes, which is 1 MiB.
constexpr size_t kReadSize = 1'048'576;
// 4 MiB plus 64 KiB (4,194,304 + 65,536). onReceive() compares it with the leftover and newly
// received bytes together, before any of them are parsed.
constexpr size_t kMaxBuffered = 4'259'840;
// 2^24 - 1, the largest length the 24-bit message length field of an RTMP chunk header can state.
constexpr uint32_t kMaxChunkSize = 16'777'215;
}  // namespace

using AMF0::Value;

RTMPSession::RTMPSession(uint64_t id, std::shared_ptr<rtmp::Transport> conn, QString peer,
                         std::weak_ptr<RTMPServer::Core> server, double created)
    : id(id), conn(std::move(conn)), peer(std::move(peer)), created(created), server_(std::move(server)) {}

// Needs a shared_ptr to own the session already, since weak_from_this() is empty otherwise. The
// handlers hold weak pointers because the session owns the connection; strong ones would make a
// cycle that keeps both alive.
void RTMPSession::start() {
  std::weak_ptr<RTMPSession> weak = weak_from_this();
  conn->setStateHandler([weak](rtmp::TransportState state, const QString&) {
    auto self = weak.lock();
    if (!self) return;
    if (state == rtmp::TransportState::failed || state == rtmp::TransportState::cancelled) self->finish();
    else if (state == rtmp::TransportState::ready) self->receiveNext();
  });
  conn->start();
}

// `closed` is set first so that later send() and onReceive() calls return at once. If the
// cancelled connection also reports its state, finish() runs a second time, which it tolerates.
void RTMPSession::close(const QString& logText) {
  closed = true;
  logLine(logText);
  conn->cancel();
  finish();
}

// May run more than once for a session: the key and the callback are taken away on the first run,
// so neither the end line nor onClose is repeated.
void RTMPSession::finish() {
  if (streamKey) {
    logLine(QStringLiteral("[rtmp] yayın bitti: %1 (%2 kare)").arg(RTMPServer::keyName(*streamKey)).arg(video_.frames()));
    streamKey.reset();
  }
  buf_.clear();
  reader_.reset();
  if (auto done = std::move(onClose)) {
    // A moved-from std::function has an unspecified value, so it is emptied by hand before the
    // callback can lead back here.
    onClose = nullptr;
    done();
  }
}

void RTMPSession::receiveNext() {
  std::weak_ptr<RTMPSession> weak = weak_from_this();
  conn->receive(kReadSize, [weak](QByteArray data, bool complete, std::optional<QString> error) {
    if (auto self = weak.lock()) self->onReceive(data, complete, error);
  });
}

// Bytes that arrive together with the end of the stream or an error are still processed, so the
// last messages reach the sink before the connection is cancelled.
void RTMPSession::onReceive(const QByteArray& data, bool complete, const std::optional<QString>& error) {
  if (closed) return;
  buf_.append(data.constData(), static_cast<size_t>(data.size()));
  if (buf_.size() > kMaxBuffered) {
    close(QStringLiteral("[rtmp] bağlantı kapatıldı: alma tamponu sınırı aşıldı"));
    return;
  }
  process();
  // Message handlers record a failure instead of closing, and the close happens here once the
  // parser has returned.
  if (failure_) {
    close(QStringLiteral("[rtmp] bağlantı kapatıldı: ") + *failure_);
    return;
  }
  if (closed) return;  // replaced or removed while handling a message
  if (!complete && !error) {
    receiveNext();
    return;
  }
  conn->cancel();
  finish();
}

// The phases fall through, so one read holding C0, C1, C2 and the first commands is handled in a
// single call. A phase that lacks bytes returns and leaves them in the buffer for the next read.
void RTMPSession::process() {
  if (phase_ == Phase::c0c1) {
    if (buf_.size() < 1 + rtmp::kHandshakeSize) return;
    // The + 1 skips the version byte C0 and passes C1. The reply must be built before consume()
    // gives those bytes up.
    send(rtmp::makeS0S1S2(buf_.data() + 1));
    buf_.consume(1 + rtmp::kHandshakeSize);
    phase_ = Phase::c2;
  }
  if (phase_ == Phase::c2) {
    if (buf_.size() < rtmp::kHandshakeSize) return;
    buf_.consume(rtmp::kHandshakeSize);
    phase_ = Phase::chunks;
  }
  while (!failure_ && !closed) {
    const auto step = reader_.parse(buf_, [this](rtmp::Message& m) { handleMessage(m); });
    if (step == rtmp::ChunkReader::Step::failed) {
      // A handler's own failure text takes precedence over the reader's.
      if (!failure_) failure_ = reader_.failureText();
      return;
    }
    if (step == rtmp::ChunkReader::Step::needMore) return;
  }
}

void RTMPSession::sendMessage(uint8_t type, uint32_t csid, uint32_t msid, const QByteArray& payload) {
  send(rtmp::makeServerChunks(type, csid, msid, payload));
}

// Counts the bytes until the connection reports them done, with or without an error. With 262,000
// bytes waiting, a 200-byte reply makes 262,200, more than the 262,144 allowed, and the session
// closes without sending it.
void RTMPSession::send(QByteArray bytes) {
  if (closed) return;
  const size_t n = static_cast<size_t>(bytes.size());
  queued_ += n;
  if (queued_ > RTMPServer::Core::kMaxQueuedReplies) {
    close(QStringLiteral("[rtmp] bağlantı kapatıldı: gönderme kuyruğu sınırı aşıldı (yanıtlar okunmuyor)"));
    return;
  }
  std::weak_ptr<RTMPSession> weak = weak_from_this();
  conn->send(std::move(bytes), [weak, n](std::optional<QString>) {
    if (auto self = weak.lock()) self->queued_ -= n;
  });
}

void RTMPSession::handleMessage(rtmp::Message& m) {
  switch (m.type) {
    case rtmp::kCommand:
      handleCommand(AMF0::decode(m.payload));
      break;
    case rtmp::kVideo:
      handleVideo(m.timestamp, m.payload);
      break;
    case rtmp::kSetChunkSize:
      if (m.payload.size() >= 4) {
        // The top bit is not part of the size: 0x80001000 reads as 4096.
        const uint32_t value = rtmp::readU32(reinterpret_cast<const uint8_t*>(m.payload.constData())) & 0x7FFFFFFF;
        if (value >= 1 && value <= kMaxChunkSize) reader_.setChunkSize(value);
        else failure_ = QStringLiteral("geçersiz chunk boyutu (%1)").arg(value);
      }
      break;
    default:
      break;  // audio, data and the rest are not taken
  }
}

// Values are the command name, the transaction number (0 when missing) and the arguments. Replies
// repeat the number so that the client can match them to its requests. Unknown commands get no
// answer.
void RTMPSession::handleCommand(const std::vector<Value>& values) {
  if (values.empty() || !values[0].string()) return;
  const QString& name = *values[0].string();
  const double txn = values.size() > 1 && values[1].number() ? *values[1].number() : 0;
  if (name == QLatin1String("connect")) {
    sendMessage(rtmp::kWindowAckSize, rtmp::kControlChunkStream, 0, rtmp::u32Payload(2'500'000));
    sendMessage(rtmp::kSetPeerBandwidth, rtmp::kControlChunkStream, 0, rtmp::peerBandwidthPayload(2'500'000, 2));
    // Goes out before `_result`, which is longer than the 128 bytes a receiver assumes per chunk
    // until told otherwise.
    sendMessage(rtmp::kSetChunkSize, rtmp::kControlChunkStream, 0, rtmp::u32Payload(rtmp::kOutChunkSize));
    sendMessage(rtmp::kCommand, 3, 0,
                AMF0::encode({"_result", txn, Value::object({{"fmsVer", "FMS/3,0,1,123"}, {"capabilities", 31}}),
                              Value::object({{"level", "status"},
                                             {"code", "NetConnection.Connect.Success"},
                                             {"description", "Connection succeeded."},
                                             {"objectEncoding", 0}})}));
  } else if (name == QLatin1String("releaseStream") || name == QLatin1String("FCPublish") ||
             name == QLatin1String("FCUnpublish") || name == QLatin1String("deleteStream")) {
    sendMessage(rtmp::kCommand, 3, 0, AMF0::encode({"_result", txn, Value::null(), Value::undefined()}));
  } else if (name == QLatin1String("createStream")) {
    // Stream 1 serves every createStream, since a session accepts a single publish. The publish
    // replies below use the same number.
    sendMessage(rtmp::kCommand, 3, 0, AMF0::encode({"_result", txn, Value::null(), 1}));
  } else if (name == QLatin1String("publish")) {
    handlePublish(txn, values);
  }
}

void RTMPSession::handlePublish(double, const std::vector<Value>& values) {
  QString name = QStringLiteral("live");
  if (values.size() > 3 && values[3].string()) {
    name = *values[3].string();
    // "cam-x?token=1" becomes "cam-x" and "?cam-x" becomes "cam-x". Only the first question mark
    // counts.
    const qsizetype mark = name.indexOf(QLatin1Char('?'));
    if (mark == 0) name = name.mid(1);
    else if (mark > 0) name = name.left(mark);
  }
  auto server = server_.lock();
  if (!server) return;
  if (!streamKey && server->sinkFor(name)) {
    streamKey = name;
    server->registerPublisher(name, shared_from_this());
    logLine(QStringLiteral("[rtmp] yayın başladı: ") + RTMPServer::keyName(name));
    sendMessage(rtmp::kUserControl, rtmp::kControlChunkStream, 0, rtmp::userControlPayload(rtmp::kStreamBegin, 1));
    sendMessage(rtmp::kCommand, 3, 1,
                AMF0::encode({"onStatus", 0, Value::null(),
                              Value::object({{"level", "status"},
                                             {"code", "NetStream.Publish.Start"},
                                             {"description", QStringLiteral("Publishing ") + name + QLatin1Char('.')}})}));
    return;
  }
  sendMessage(rtmp::kCommand, 3, 1,
              AMF0::encode({"onStatus", 0, Value::null(),
                            Value::object({{"level", "error"},
                                           {"code", "NetStream.Publish.BadName"},
                                           {"description", "Unknown stream key."}})}));
  // The client is told first; onReceive() then closes the session with this reason. A key already
  // held means the client asked to publish twice.
  failure_ = streamKey ? QStringLiteral("ikinci yayın isteği") : QStringLiteral("bilinmeyen yayın anahtarı");
}

void RTMPSession::handleVideo(uint32_t ts, const QByteArray& payload) {
  if (!streamKey) return;
  auto delivery = video_.handle(ts, payload);
  if (!delivery) return;
  auto server = server_.lock();
  if (!server) return;
  if (delivery->isConfig())
    logLine(QStringLiteral("[rtmp] %1: %2 yapılandırması alındı")
                .arg(RTMPServer::keyName(*streamKey), delivery->codec == FeedCodec::hevc ? "H.265" : "H.264"));
  // The sink is looked up for each message, so a newer registration takes over at the next frame
  // and a removed key stops the deliveries.
  if (auto sink = server->sinkFor(*streamKey)) sink(delivery->annexB, delivery->ptsMs, delivery->codec);
}

}  // namespace pellavo
