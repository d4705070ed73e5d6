/*
 * Keeps one RTMP publish session going, from parsing the server URL to being live, and reconnects
 * when it drops. connect() opens a transport; its events go to onConnectionState(), and its bytes
 * pass through onReceive(), process(), handleMessage() and handleCommand(), where each reply
 * triggers the next command. awaitReply() puts a deadline on the steps that need an answer.
 * Trouble ends either in retry(), which schedules another connect(), or in fail(), which stays
 * down until start(). Asynchronous callbacks hold weak references and compare their transport with
 * conn_, so late events of a dropped connection are ignored.
 */
#include "output/rtmp/publisher/RTMPPublisher.h"

#include "output/rtmp/amf0/AMF0.h"
#include "output/rtmp/chunk/Handshake.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <cstdlib>

namespace pellavo {

using rtmp::TransportState;

namespace {

constexpr uint32_t kCommandChunkStream = 3;
constexpr uint32_t kPublishChunkStream = 8;
// The server's whole handshake answer: one version byte followed by two blocks of equal size.
constexpr size_t kHandshakeReply = 1 + 2 * rtmp::kHandshakeSize;

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Unset, unreadable and non-finite values become 0. send() takes 0 and negative values as no
// limit.
double readLimitKbps() {
  const char* raw = std::getenv("PELLAVO_RTMP_LIMIT_KBPS");
  if (!raw) return 0;
  bool ok = false;
  const double v = QString::fromUtf8(raw).trimmed().toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

}  // namespace

// The last branch takes whatever is left over, so a new state type needs its own branch here or a
// `text` member to compile.
QString RTMPPublisher::describe(const State& state) {
  return std::visit(
      [](const auto& s) -> QString {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Idle>) return QStringLiteral("idle");
        else if constexpr (std::is_same_v<T, Connecting>) return QStringLiteral("connecting");
        else if constexpr (std::is_same_v<T, Live>) return QStringLiteral("live");
        else if constexpr (std::is_same_v<T, Stopped>) return QStringLiteral("stopped");
        else if constexpr (std::is_same_v<T, Retrying>)
          return QStringLiteral("retrying(attempt: %1, reason: %2)").arg(s.attempt).arg(quoted(s.reason));
        else return QStringLiteral("failed(%1)").arg(quoted(s.text));
      },
      state);
}

std::optional<RTMPPublisher::Endpoint> RTMPPublisher::parseURL(const QString& url) {
  QString text = url.trimmed();
  while (text.endsWith(QLatin1Char('/'))) text.chop(1);
  const QUrl u(text, QUrl::StrictMode);
  // QUrl refuses a port outside 0...65535, so such a URL is never cut down
  // to some other port.
  if (!u.isValid()) return std::nullopt;
  const QString scheme = u.scheme().toLower();
  if (scheme != QLatin1String("rtmp") && scheme != QLatin1String("rtmps")) return std::nullopt;
  const QString host = u.host(QUrl::FullyEncoded);
  if (host.isEmpty()) return std::nullopt;

  Endpoint e;
  e.host = host;
  e.tls = scheme == QLatin1String("rtmps");
  const int port = u.port(-1);
  // Port 0 cannot be connected to; taking it for the default would send the
  // stream somewhere the user did not write.
  if (port == 0) return std::nullopt;
  e.portGiven = port >= 0;
  e.port = e.portGiven ? static_cast<uint16_t>(port) : (e.tls ? 443 : 1935);
  // Path and query stay percent-encoded, and the query remains part of the application name:
  // "/live?a=1" becomes "live?a=1".
  QString app = u.path(QUrl::FullyEncoded);
  while (app.startsWith(QLatin1Char('/'))) app.remove(0, 1);
  if (u.hasQuery()) app += QLatin1Char('?') + u.query(QUrl::FullyEncoded);
  e.app = app;
  // QUrl returns an IPv6 host without its brackets, so they are put back before a port can follow:
  // "::1" with port 1935 becomes "[::1]:1935". The port appears in tcUrl only when the user wrote
  // one.
  const QString hostInUrl = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
  e.tcUrl = scheme + QLatin1String("://") + hostInUrl + (e.portGiven ? QLatin1Char(':') + QString::number(port) : QString()) +
            QLatin1Char('/') + app;
  return e;
}

// Makes the same two checks as create(), so an empty result here means create() returns a
// publisher. When both are bad, the URL is the one reported.
std::optional<RTMPPublisher::Unusable> RTMPPublisher::unusable(const QString& url, const QString& key) {
  if (!parseURL(url)) return Unusable::url;
  if (key.trimmed().isEmpty()) return Unusable::key;
  return std::nullopt;
}

// The setting is an object that maps a server to a file path, and an entry for "host:port" wins
// over one for "host" alone. With entries for "a.example:443" and "a.example", port 443 takes the
// first and port 8443 the second. A blank or non-string entry is passed over, and a setting that
// is not an object gives an empty path.
QString RTMPPublisher::caFileFor(const Endpoint& endpoint, const QJsonValue& setting) {
  const QJsonObject byServer = setting.toObject();
  const QString host = endpoint.host.contains(QLatin1Char(':')) ? QLatin1Char('[') + endpoint.host + QLatin1Char(']')
                                                                 : endpoint.host;
  for (const QString& key : {host + QLatin1Char(':') + QString::number(endpoint.port), host}) {
    const QJsonValue path = byServer.value(key);
    if (path.isString() && !path.toString().trimmed().isEmpty()) return path.toString().trimmed();
  }
  return {};
}

// Doubles from 1 second: 0 earlier attempts give 1, 1 gives 2, 4 gives 16. From 5 on the power is
// 32, which the cap turns into 30.
double RTMPPublisher::retryDelay(int attemptsBefore) {
  return std::min(30.0, std::pow(2.0, std::min(attemptsBefore, 5)));
}

// Known codes have their own text and ignore the description. For others the server's description
// comes first, and the bare code is used when there is none.
QString RTMPPublisher::failureMessage(const QString& code, const QString& description) {
  if (code == QLatin1String("NetStream.Publish.BadName")) return localized("Yayın anahtarı geçersiz ya da zaten kullanımda");
  if (code == QLatin1String("NetStream.Publish.Rejected") || code == QLatin1String("NetConnection.Connect.Rejected"))
    return localized("Sunucu yayını reddetti (anahtarı kontrol et)");
  if (code == QLatin1String("NetStream.Publish.Denied")) return localized("Yayın izni yok");
  if (!description.isEmpty()) return localized("Sunucu: %@", description);
  return localized("Sunucu hatası (%@)", code);
}

// Server text ends up in the log and in the state shown to the user, so it is withheld entirely
// when it repeats the stream key, as written, percent-decoded or with "/" as "%2F". An app
// "live/abc" also blocks text containing that path, and "://" blocks text that quotes a URL. An
// empty result makes failureMessage() fall back to the code.
QString RTMPPublisher::shareableDescription(const QString& description, const QString& key, const Endpoint& endpoint) {
  const QString plainKey = QUrl::fromPercentEncoding(key.toUtf8());
  QString path = QUrl::fromPercentEncoding(endpoint.app.toUtf8());
  path = path.left(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
  for (const QString& secret : {key, plainKey, QString(key).replace(QLatin1Char('/'), QLatin1String("%2F"))}) {
    if (!secret.isEmpty() && description.contains(secret, Qt::CaseInsensitive)) return {};
  }
  // The application path alone ("live") is a common word; only a path with
  // more than one part (where keys hide) or a query counts.
  if ((path.contains(QLatin1Char('/')) && description.contains(path, Qt::CaseInsensitive)) ||
      description.contains(QLatin1String("://")))
    return {};
  return description;
}

std::shared_ptr<RTMPPublisher> RTMPPublisher::create(QString label, const QString& url, const QString& key,
                                                     StateHandler onState, Environment environment) {
  auto endpoint = parseURL(url);
  const QString trimmedKey = key.trimmed();
  if (!endpoint || trimmedKey.isEmpty()) return nullptr;
  // The object has to be owned by a shared_ptr: its callbacks rely on weak_from_this(), which
  // would otherwise be empty and make them return without doing anything.
  return std::shared_ptr<RTMPPublisher>(
      new RTMPPublisher(std::move(label), std::move(*endpoint), trimmedKey, std::move(onState), std::move(environment)));
}

std::shared_ptr<RTMPPublisher> RTMPPublisher::create(QString label, const QString& url, const QString& key,
                                                     StateHandler onState) {
  return create(std::move(label), url, key, std::move(onState), Environment{});
}

RTMPPublisher::RTMPPublisher(QString label, Endpoint endpoint, QString key, StateHandler onState, Environment environment)
    : label_(std::move(label)),
      endpoint_(std::move(endpoint)),
      key_(std::move(key)),
      onState_(std::move(onState)),
      env_(std::move(environment)),
      queue_(rtmp::makeSharedQueue("rtmp-" + label_.toStdString())) {
  if (!env_.connect) env_.connect = rtmp::makeTcpConnection;
  if (!env_.after) env_.after = [](SerialQueue& q, double s, std::function<void()> w) { q.after(s, std::move(w)); };
  // Has to follow the default for `after`: an environment that replaces only `after` then controls
  // the reply deadlines as well.
  if (!env_.deadline) env_.deadline = env_.after;
  // A CA file given in the environment wins; the user's setting is read only for a TLS endpoint.
  if (env_.caFile.isEmpty() && endpoint_.tls && env_.defaults)
    env_.caFile = caFileFor(endpoint_, readSetting(*env_.defaults, keys::rtmpCaFiles));
  limitKbps_ = readLimitKbps();
}

// Callbacks hold only weak references, so an open connection does not keep the publisher alive.
// Releasing the last owner closes the connection here, without the unpublish commands that stop()
// sends.
RTMPPublisher::~RTMPPublisher() {
  if (conn_) {
    conn_->setStateHandler(nullptr);
    conn_->cancel();
  }
}

void RTMPPublisher::start(int64_t kbps) {
  onQueue([kbps](RTMPPublisher& p) { p.startOnQueue(kbps); });
}

void RTMPPublisher::stop() {
  onQueue([](RTMPPublisher& p) { p.stopOnQueue(); });
}

void RTMPPublisher::log(const QString& text) const {
  logLine(QStringLiteral("[yayın:") + label_ + QStringLiteral("] ") + text);
}

// A state equal to the current one is not reported again. The handler runs synchronously, after
// state_ has been updated.
void RTMPPublisher::setState(State state) {
  if (state == state_) return;
  state_ = std::move(state);
  if (onState_) onState_(state_);
}

void RTMPPublisher::startOnQueue(int64_t kbps) {
  stopped_ = false;
  const int64_t bytesPerSecond = kbps * 1000 / 8;
  // Allows 2.5 seconds of stream to be queued, but at least 600,000 bytes. At 6000 kbps that is
  // 750,000 bytes per second and a limit of 1,875,000. The two rules meet at 240,000 bytes per
  // second, where both give 600,000.
  maxPending_ = bytesPerSecond < 240'000 ? 600'000 : bytesPerSecond * 5 / 2;
  connect();
}

void RTMPPublisher::connect() {
  if (stopped_) return;
  // A back-off timer still pending from an earlier retry() compares this number and gives up when
  // it has moved on.
  ++connectGeneration_;
  phase_ = 0;
  // A half-received handshake or chunk from the previous connection would be read as the start of
  // the new one.
  inbuf_.clear();
  reader_.reset();
  publishing_ = false;
  base_.reset();
  heldAudio_.clear();
  received_ = 0;
  lastAck_ = 0;
  waitingKeyframe_ = true;
  // Send completions of the old connection are ignored and never subtract their bytes, so the
  // count has to start again from zero.
  pending_ = 0;
  publishSent_ = false;
  dropStart_.reset();
  dropCount_ = 0;
  nextFree_ = 0;
  // On a reconnect attempt_ is above 0, and the Retrying state stays up while the new connection
  // is made.
  if (attempt_ == 0) setState(Connecting{});

  rtmp::ConnectOptions options;
  options.host = endpoint_.host;
  options.port = endpoint_.port;
  options.tls.enabled = endpoint_.tls;
  options.tls.caFile = env_.caFile;
  options.connectTimeout = 10;
  options.writeTimeout = env_.writeTimeout;
  if (conn_) dropConnection();
  auto connection = env_.connect(queue_, options);
  // Set before start(), because the handler drops events whose transport is not conn_; an event
  // raised during start() would otherwise be lost.
  conn_ = connection;
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  std::weak_ptr<rtmp::Transport> weakConn = connection;
  connection->setStateHandler([weakSelf, weakConn](TransportState state, const QString& error) {
    auto self = weakSelf.lock();
    auto conn = weakConn.lock();
    if (!self || !conn || self->conn_ != conn) return;
    self->onConnectionState(state, error);
  });
  connection->start();
}

void RTMPPublisher::onConnectionState(TransportState state, const QString& error) {
  switch (state) {
    case TransportState::waiting:
      retry(localized("ağ bekleniyor: %@", error));
      break;
    case TransportState::refused:
      retry(localized("sunucu bağlantıyı reddetti: %@", error));
      break;
    case TransportState::untrusted:
      // Only a change of the server's certificate or of the trusted CA file
      // can mend this; retrying would only hide it.
      fail(localized("Sunucunun sertifikası doğrulanamadı: %@", error));
      break;
    case TransportState::failed:
      retry(localized("bağlantı kurulamadı: %@", error));
      break;
    case TransportState::ready:
      // The handshake carries a 32-bit millisecond time. Going through uint64_t first makes a
      // large clock value wrap instead of overflowing the conversion from double: 5,000,000
      // seconds becomes 5,000,000,000 ms and then 705,032,704.
      send(rtmp::makeC0C1(static_cast<uint32_t>(static_cast<uint64_t>(MediaClock::now() * 1000.0))));
      awaitReply(QStringLiteral("handshake"));
      receiveNext();
      break;
    case TransportState::cancelled:
      if (!stopped_) retry(localized("bağlantı kapandı"));
      break;
  }
}

// Asks for a single read. onReceive() asks for the next one only after it has processed the data,
// so bytes are handled in arrival order.
void RTMPPublisher::receiveNext() {
  if (!conn_) return;
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  std::weak_ptr<rtmp::Transport> weakConn = conn_;
  conn_->receive(65536, [weakSelf, weakConn](QByteArray data, bool complete, std::optional<QString> error) {
    auto self = weakSelf.lock();
    auto conn = weakConn.lock();
    if (!self || !conn || self->conn_ != conn) return;
    self->onReceive(data, complete, error);
  });
}

void RTMPPublisher::onReceive(const QByteArray& data, bool complete, const std::optional<QString>& error) {
  // process() can drop the connection, so this copy is what conn_ is compared with afterwards.
  const auto connection = conn_;
  if (!data.isEmpty()) {
    received_ += static_cast<uint64_t>(data.size());
    inbuf_.append(data.constData(), static_cast<size_t>(data.size()));
    process();
    if (conn_ != connection) return;  // failed or retried while processing
    // Acknowledges at half the window, before a server that waits for a full window has to pause.
    // With a window of 2,500,000 a report goes out once 1,250,000 new bytes have arrived. The
    // reported total is cut to 32 bits and wraps.
    if (received_ - lastAck_ >= windowAck_ / 2) {
      lastAck_ = received_;
      send(rtmp::makeChunks(rtmp::kAcknowledgement, rtmp::kControlChunkStream, 0, 0,
                            rtmp::u32Payload(static_cast<uint32_t>(received_))));
    }
  }
  // The end of the connection is looked at only after the data that came with it, so a refusal
  // sent just before closing ends in fail() and not in a retry.
  if (!complete && !error) {
    receiveNext();
    return;
  }
  if (stopped_) return;
  if (error) retry(localized("bağlantı koptu: %@", *error));
  else retry(localized("sunucu bağlantıyı kapattı"));
}

void RTMPPublisher::process() {
  const auto connection = conn_;
  if (phase_ == 0) {
    if (inbuf_.size() < kHandshakeReply) return;
    // Copied before consume() removes the bytes. Sending the server's block back completes the
    // client's side of the handshake.
    const QByteArray s1(reinterpret_cast<const char*>(inbuf_.data()) + 1, static_cast<qsizetype>(rtmp::kHandshakeSize));
    inbuf_.consume(kHandshakeReply);
    send(s1);
    phase_ = 1;
    // Goes out ahead of the first command, because an RTMP receiver assumes chunks of 128 bytes
    // until it is told another size.
    send(rtmp::makeChunks(rtmp::kSetChunkSize, rtmp::kControlChunkStream, 0, 0, rtmp::u32Payload(rtmp::kOutChunkSize)));
    sendCommand({"connect", 1,
                 AMF0::Value::object({{"app", endpoint_.app},
                                      {"type", "nonprivate"},
                                      {"flashVer", "FMLE/3.0 (compatible; FMSc/1.0)"},
                                      {"swfUrl", endpoint_.tcUrl},
                                      {"tcUrl", endpoint_.tcUrl}})},
                kCommandChunkStream, 0);
    awaitReply(QStringLiteral("connect"));
  }
  for (;;) {
    const auto step = reader_.parse(inbuf_, [this](rtmp::Message& m) { handleMessage(m); });
    // Handling a message can end in fail() or retry(); the remaining input then belongs to a
    // dropped connection and is left alone.
    if (conn_ != connection) return;
    if (step == rtmp::ChunkReader::Step::needMore) return;
    if (step == rtmp::ChunkReader::Step::failed) {
      // A server that breaks the reader's limits, or sends a chunk the reader
      // cannot get past, would otherwise leave the stream stalled for good.
      retry(reader_.localizedFailure());
      return;
    }
  }
}

// Each case checks the payload length before reading from it, so a message that is too short is
// ignored.
void RTMPPublisher::handleMessage(rtmp::Message& m) {
  const auto* p = reinterpret_cast<const uint8_t*>(m.payload.constData());
  const qsizetype size = m.payload.size();
  switch (m.type) {
    case rtmp::kSetChunkSize:
      // A chunk size has 31 bits and the top bit is masked off: 0x80001000 is read as 4096.
      if (size >= 4) reader_.setChunkSize(rtmp::readU32(p) & 0x7FFFFFFF);
      break;
    case rtmp::kUserControl:
      // The first two bytes are the event type, high byte first; the four after it are returned
      // unchanged in the ping response.
      if (size >= 6 && ((p[0] << 8) | p[1]) == rtmp::kPingRequest)
        send(rtmp::makeChunks(rtmp::kUserControl, rtmp::kControlChunkStream, 0, 0,
                              rtmp::userControlPayload(rtmp::kPingResponse, rtmp::readU32(p + 2))));
      break;
    case rtmp::kWindowAckSize:
      if (size >= 4) windowAck_ = rtmp::readU32(p);
      break;
    case rtmp::kSetPeerBandwidth:
      if (size >= 4)
        send(rtmp::makeChunks(rtmp::kWindowAckSize, rtmp::kControlChunkStream, 0, 0, rtmp::u32Payload(rtmp::readU32(p))));
      break;
    case rtmp::kCommand:
      handleCommand(AMF0::decode(m.payload));
      break;
    default:
      break;
  }
}

void RTMPPublisher::sendCommand(const std::vector<AMF0::Value>& values, uint32_t chunkStream, uint32_t messageStream) {
  send(rtmp::makeChunks(rtmp::kCommand, chunkStream, messageStream, 0, AMF0::encode(values)));
}

// Replies are matched by transaction number: 1 is connect, 4 createStream, 5 publish. A missing
// number counts as 0 and matches none of them. Answers to 2 and 3 have no effect, so a server that
// refuses releaseStream or FCPublish does not stop the publish.
void RTMPPublisher::handleCommand(const std::vector<AMF0::Value>& values) {
  if (values.empty() || !values[0].string()) return;
  const QString& name = *values[0].string();
  const double txn = values.size() > 1 && values[1].number() ? *values[1].number() : 0;

  if (name == QLatin1String("_result")) {
    if (txn == 1) {
      sendCommand({"releaseStream", 2, AMF0::Value::null(), key_}, kCommandChunkStream, 0);
      sendCommand({"FCPublish", 3, AMF0::Value::null(), key_}, kCommandChunkStream, 0);
      sendCommand({"createStream", 4, AMF0::Value::null()}, kCommandChunkStream, 0);
      awaitReply(QStringLiteral("createStream"));
    } else if (txn == 4) {
      if (values.size() > 3 && values[3].number()) {
        const double id = *values[3].number();
        // The range check keeps the conversion from double defined and also turns away NaN. An id
        // that fails it leaves streamID_ as it was.
        if (id >= 0 && id <= 4'294'967'295.0) streamID_ = static_cast<uint32_t>(id);
      }
      sendCommand({"publish", 5, AMF0::Value::null(), key_, "live"}, kPublishChunkStream, streamID_);
      // From here on the server has been given the key, so retry() counts a connection lost before
      // the confirmation as a refusal.
      publishSent_ = true;
      awaitReply(QStringLiteral("publish"));
    }
    return;
  }

  const AMF0::Object* info = AMF0::firstObject(values, 2);
  const QString code = info ? AMF0::stringField(*info, QStringLiteral("code")) : QString();
  // Filtered once, before any branch uses it, so the failure texts below are built from the
  // filtered form.
  const QString description =
      info ? shareableDescription(AMF0::stringField(*info, QStringLiteral("description")), key_, endpoint_) : QString();

  if (name == QLatin1String("onStatus")) {
    if (code == QLatin1String("NetStream.Publish.Start")) {
      // retry() puts these values back when the publish turns out to be withdrawn. A repeated
      // Start while already publishing must not overwrite them with the values that the first one
      // has reset.
      if (!publishing_) {
        attemptBeforeConfirm_ = attempt_;
        everLiveBeforeConfirm_ = everLive_;
      }
      answered();
      publishing_ = true;
      everLive_ = true;
      attempt_ = 0;
      liveSince_ = MediaClock::now();
      sendHeaders();
      // The shared encoder's next keyframe may be seconds away; every frame
      // until then would be lost to this destination.
      lastKeyRequest_ = MediaClock::now();
      signal(LiveFeedback::needKeyframe);
      setState(Live{});
      log(QStringLiteral("yayında"));
    } else if (code.startsWith(QLatin1String("NetStream.Publish.")) || code.endsWith(QLatin1String("Failed")) ||
               code.endsWith(QLatin1String("Rejected"))) {
      // Refusals are final and are not retried. A status that matches neither test, such as
      // NetStream.Play.Reset, is ignored.
      fail(failureMessage(code, description));
    }
  } else if (name == QLatin1String("_error")) {
    // A refused connect without a code is treated as a rejection, so the user is told to check the
    // key instead of seeing an error with an empty code.
    if (txn == 1) fail(failureMessage(code.isEmpty() ? QStringLiteral("NetConnection.Connect.Rejected") : code, description));
    else if (txn == 5) fail(failureMessage(code, description));
  }
}

void RTMPPublisher::send(QByteArray bytes) {
  if (!conn_) return;
  const int64_t n = bytes.size();
  // Counted as soon as the bytes are handed over, so data held back by the pacing below is
  // included. transmit() subtracts it when the transport reports completion.
  pending_ += n;
  if (limitKbps_ <= 0) {
    transmit(conn_, std::move(bytes));
    return;
  }
  const double now = MediaClock::now();
  // nextFree_ is when a line of the limited speed would have finished everything so far. At 1000
  // kbps, 12,500 bytes take 0.1 seconds, so two such sends made together leave after 0.1 and 0.2
  // seconds. The max() keeps idle time from being saved up for a later burst.
  nextFree_ = std::max(nextFree_, now) + static_cast<double>(n) * 8.0 / (limitKbps_ * 1000.0);
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  std::weak_ptr<rtmp::Transport> weakConn = conn_;
  env_.after(*queue_, nextFree_ - now, [weakSelf, weakConn, bytes = std::move(bytes)]() mutable {
    auto self = weakSelf.lock();
    auto conn = weakConn.lock();
    if (!self || !conn || self->conn_ != conn) return;
    self->transmit(conn, std::move(bytes));
  });
}

void RTMPPublisher::transmit(const std::shared_ptr<rtmp::Transport>& connection, QByteArray bytes) {
  const int64_t n = bytes.size();
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  std::weak_ptr<rtmp::Transport> weakConn = connection;
  connection->send(std::move(bytes), [weakSelf, weakConn, n](std::optional<QString>) {
    auto self = weakSelf.lock();
    auto conn = weakConn.lock();
    if (!self || !conn || self->conn_ != conn) return;
    // Subtracted whether the send succeeded or not, since the bytes are no longer waiting in
    // either case.
    self->pending_ -= n;
    // At 4000 entries the oldest 1000 go together, so the list is not shifted on every send.
    if (self->sentWindow_.size() >= 4000) self->sentWindow_.erase(self->sentWindow_.begin(), self->sentWindow_.begin() + 1000);
    self->sentWindow_.emplace_back(MediaClock::now(), n);
  });
}

// Each call replaces the previous wait, so old timers need no cancelling: when createStream is
// sent the number moves on, and the timer set for connect finds a mismatch and does nothing. A
// deadline that is still current ends in retry().
void RTMPPublisher::awaitReply(const QString& step) {
  const uint64_t generation = ++replyGeneration_;
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  std::weak_ptr<rtmp::Transport> weakConn = conn_;
  env_.deadline(*queue_, env_.replyTimeout, [weakSelf, weakConn, generation, step] {
    auto self = weakSelf.lock();
    auto conn = weakConn.lock();
    if (!self || !conn || self->conn_ != conn || self->replyGeneration_ != generation) return;
    self->retry(localized("sunucu yanıt vermedi (%@)", step));
  });
}

void RTMPPublisher::dropConnection() {
  answered();
  if (!conn_) return;
  // Removed before cancel(), so that closing the connection on purpose is not reported as a loss
  // and does not start another retry.
  conn_->setStateHandler(nullptr);
  conn_->cancel();
  conn_.reset();
}

void RTMPPublisher::retry(const QString& reason) {
  if (stopped_) return;
  // Some servers confirm a publish they refuse and close the connection at
  // once (nginx's RTMP module with "deny publish"). Such a confirmation did
  // not make the stream live: it neither resets the back-off nor counts as a
  // reconnect, and twice in a row it ends in the same failure as a publish
  // that was never confirmed, instead of flapping between live and retrying.
  const bool withdrawn = publishing_ && liveSince_ && MediaClock::now() - *liveSince_ < kShortestPublish;
  // Restoring the count lets the back-off continue: with 2 attempts before the confirmation, this
  // becomes attempt 3 after a wait of 4 seconds, where a reset count would wait 1 second.
  if (withdrawn) {
    attempt_ = attemptBeforeConfirm_;
    everLive_ = everLiveBeforeConfirm_;
  }
  bool countsAsReconnect = publishing_ && !withdrawn;
  // Refusals count from the last publish that held: a destination that was
  // live and whose server now refuses the key (revoked, or a server brought
  // back with other rules) fails the same way instead of retrying forever.
  if (countsAsReconnect) rejectedAfterPublish_ = 0;
  // The first refusal is retried and the second in a row fails. Connections lost before the
  // publish command was sent do not count, so an unreachable server is retried without limit.
  if ((publishSent_ && !publishing_) || withdrawn) {
    countsAsReconnect = false;
    if (++rejectedAfterPublish_ >= 2) {
      fail(localized("Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"));
      return;
    }
  }
  dropConnection();
  publishing_ = false;
  liveSince_.reset();
  // The delay uses the count before this attempt and the state the count including it, so the
  // first retry reports attempt 1 after 1 second.
  const int before = attempt_;
  ++attempt_;
  if (countsAsReconnect) ++reconnects_;
  const double delay = retryDelay(before);
  log(reason + QStringLiteral("; ") + QString::number(static_cast<int>(delay)) + QStringLiteral(" sn sonra yeniden denenecek"));
  setState(Retrying{attempt_, reason});
  std::weak_ptr<RTMPPublisher> weakSelf = weak_from_this();
  env_.after(*queue_, delay, [weakSelf, generation = connectGeneration_] {
    // A start() during the back-off has connected already; a second
    // connection would publish the same key twice.
    if (auto self = weakSelf.lock(); self && self->connectGeneration_ == generation) self->connect();
  });
}

void RTMPPublisher::fail(const QString& text) {
  log(text);
  // Makes later calls to retry() and connect() return at once, including one from a back-off
  // timer. startOnQueue() clears it.
  stopped_ = true;
  dropConnection();
  publishing_ = false;
  setState(Failed{text});
}

void RTMPPublisher::stopOnQueue() {
  // After fail() the flag is already set, so a stop() leaves the Failed state and its text in
  // place.
  if (stopped_) return;
  stopped_ = true;
  // Has to come before conn_ is given up below, since send() does nothing without a connection.
  if (publishing_ && conn_) {
    sendCommand({"FCUnpublish", 6, AMF0::Value::null(), key_}, kCommandChunkStream, 0);
    sendCommand({"deleteStream", 7, AMF0::Value::null(), static_cast<double>(streamID_)}, kCommandChunkStream, 0);
  }
  publishing_ = false;
  setState(Stopped{});
  // Emptying conn_ makes the remaining callbacks of this transport return early, while the timer's
  // closure keeps the transport itself alive until it is cancelled.
  if (auto connection = std::move(conn_)) {
    conn_.reset();
    connection->setStateHandler(nullptr);
    // The two commands get a moment to leave before the connection closes.
    env_.after(*queue_, 0.3, [connection] { connection->cancel(); });
  }
}

}  // namespace pellavo
