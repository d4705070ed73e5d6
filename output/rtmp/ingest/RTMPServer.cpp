#include "output/rtmp/ingest/RTMPServerCore.h"

#include "net/address/LocalAddress.h"
#include "platform/MediaClock.h"
#include "platform/keychain/Keychain.h"
#include "support/LogLine.h"

#include <QRandomGenerator>
#include <QStringList>

namespace pellavo {

namespace {
constexpr char kKeyAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
constexpr int kKeyRandomLength = 16;
}  // namespace

RTMPServer::RTMPServer(Options options) : core_(std::make_shared<Core>(std::move(options))) {}

RTMPServer::~RTMPServer() {
  auto core = core_;
  core->q->sync([core] {
    if (core->listener) core->listener->cancel();
    core->listener.reset();
    auto sessions = std::move(core->sessions);
    core->sessions.clear();
    core->publishers.clear();
    for (auto& [id, s] : sessions) {
      s->onClose = nullptr;
      s->closed = true;
      s->conn->cancel();
      s->finish();
    }
  });
}

uint16_t RTMPServer::port() const {
  const uint16_t bound = core_->boundPort;
  return bound ? bound : core_->options.port;
}

void RTMPServer::start() {
  std::weak_ptr<Core> weak = core_;
  core_->q->async([weak] {
    if (auto core = weak.lock()) core->listen();
  });
}

void RTMPServer::registerSink(const QString& key, Sink sink) {
  std::lock_guard guard(core_->lock);
  core_->sinks[key] = std::move(sink);
}

void RTMPServer::removeKey(const QString& key) {
  {
    std::lock_guard guard(core_->lock);
    core_->sinks.erase(key);
  }
  std::weak_ptr<Core> weak = core_;
  core_->q->async([weak, key] {
    if (auto core = weak.lock()) core->removePublisherOf(key);
  });
}

size_t RTMPServer::sessionCount() {
  auto core = core_;
  return core->q->sync([core] { return core->sessions.size(); });
}

std::optional<QString> RTMPServer::localAddress() { return net::localAddress(); }

QString RTMPServer::keyName(const QString& key) {
  const qsizetype dash = key.indexOf(QLatin1Char('-'));
  return dash < 0 ? key : key.left(dash);
}

QString RTMPServer::streamKey(const QString& name) {
  const QString account = QStringLiteral("rtmp.key.") + name;
  const auto stored = keychainLookup(account);
  if (stored && *stored) {
    const QString& key = **stored;
    if (key.startsWith(name + QLatin1Char('-')) && key.size() >= name.size() + 17) return key;
  }
  QString key = name + QLatin1Char('-');
  // 32 letters: every draw is uniform, with no modulo bias.
  for (int i = 0; i < kKeyRandomLength; ++i)
    key += QLatin1Char(kKeyAlphabet[QRandomGenerator::system()->bounded(32)]);
  // A keychain that could not answer may still hold the camera's key: the new
  // one serves this run only and the stored one stays for the next.
  if (stored) keychainWrite(key, account);
  else logLine(QStringLiteral("[rtmp] anahtarlık okunamadı, %1 için bu çalışmaya özel anahtar").arg(name));
  return key;
}

RTMPServer::Core::Core(Options o) : options(std::move(o)), q(rtmp::makeSharedQueue("rtmp")) {}

RTMPServer::Sink RTMPServer::Core::sinkFor(const QString& key) {
  std::lock_guard guard(lock);
  auto it = sinks.find(key);
  return it == sinks.end() ? Sink() : it->second;
}

void RTMPServer::Core::listen() {
  if (listener) return;
  QString error;
  auto l = rtmp::TcpListener::create(q, options.port, options.bindAddress, &error);
  if (!l) {
    logLine(QStringLiteral("[rtmp] başlatılamadı: ") + error);
    return;
  }
  listener = l;
  std::weak_ptr<Core> weak = weak_from_this();
  const uint16_t port = options.port;
  l->start(
      [weak](std::shared_ptr<rtmp::Transport> connection, QString peer) {
        if (auto core = weak.lock()) core->accept(std::move(connection), peer);
      },
      [weak, port](rtmp::TcpListener::State state, const QString& error) {
        auto core = weak.lock();
        if (!core) return;
        if (state == rtmp::TcpListener::State::failed) {
          logLine(QStringLiteral("[rtmp] dinlenemiyor: %1 (%2 portu kullanımda mı?)").arg(error).arg(port));
          return;
        }
        core->boundPort = core->listener ? core->listener->port() : port;
        logLine(QStringLiteral("[rtmp] %1 portunda dinleniyor").arg(core->boundPort.load()));
      });
  if (!sweeping) {
    sweeping = true;
    std::weak_ptr<Core> weakSweep = weak_from_this();
    // Sessions that never publish are closed after 15 seconds of the media
    // clock; a coarse sweep keeps them from needing a timer each.
    q->every(0.25, [weakSweep] {
      if (auto core = weakSweep.lock()) core->sweep();
    });
  }
}

void RTMPServer::Core::refuse(const std::shared_ptr<rtmp::Transport>& connection, const QString& reason) {
  connection->cancel();
  ++refusals[reason];
  const double now = MediaClock::now();
  if (!lastRefusalLine || now - *lastRefusalLine >= kRefusalLogInterval) logRefusals(now);
}

void RTMPServer::Core::logRefusals(double now) {
  if (refusals.empty()) return;
  int total = 0;
  QStringList reasons;
  for (const auto& [reason, count] : refusals) {
    total += count;
    reasons << reason;
  }
  logLine(QStringLiteral("[rtmp] bağlantı reddedildi (%1): %2").arg(total).arg(reasons.join(QStringLiteral(", "))));
  refusals.clear();
  lastRefusalLine = now;
}

std::shared_ptr<RTMPSession> RTMPServer::Core::evictionFor(const QString& peer, double now) {
  // Slots go to the keys: an address that already holds a session waiting to
  // publish gets no second one at another's cost, so hosts that connect and
  // never publish cannot take turns throwing each other (and the cameras) out.
  std::map<QString, size_t> perAddress;
  for (const auto& [id, s] : sessions) {
    if (s->peer == peer && !s->streamKey && !s->closed) return nullptr;
    ++perAddress[s->peer];
  }
  // An address may make room only a few times a window, so a host with
  // several addresses cannot keep turning the slots over.
  auto& recent = evictions[peer];
  std::erase_if(recent, [now](double t) { return now - t >= kEvictionWindow; });
  if (recent.size() >= kEvictionsPerAddress) return nullptr;
  // Only a session that has held its slot for a while without publishing
  // goes; the room comes from the address holding the most sessions, so a
  // single camera is never the one to go while a flood holds several.
  std::shared_ptr<RTMPSession> victim;
  for (const auto& [id, s] : sessions) {
    if (s->streamKey || s->closed || now - s->created < kEvictableAfter) continue;
    if (!victim || perAddress[s->peer] > perAddress[victim->peer] ||
        (perAddress[s->peer] == perAddress[victim->peer] && s->created < victim->created))
      victim = s;
  }
  if (victim) recent.push_back(now);
  return victim;
}

void RTMPServer::Core::accept(std::shared_ptr<rtmp::Transport> connection, const QString& peer) {
  // One host may hold only a few sessions, so it cannot crowd out (or keep
  // evicting) the cameras on other hosts.
  size_t fromPeer = 0;
  for (const auto& [id, s] : sessions)
    if (s->peer == peer) ++fromPeer;
  if (fromPeer >= kMaxSessionsPerAddress) return refuse(connection, QStringLiteral("aynı adresten çok fazla bağlantı"));
  const double now = MediaClock::now();
  if (sessions.size() >= kMaxSessions) {
    auto victim = evictionFor(peer, now);
    if (!victim) return refuse(connection, QStringLiteral("çok fazla bağlantı"));
    victim->close(QStringLiteral("[rtmp] bağlantı kapatıldı: yer açıldı (çok fazla bağlantı)"));
    sessions.erase(victim->id);
  }
  const uint64_t id = nextId++;
  auto session = std::make_shared<RTMPSession>(id, std::move(connection), peer, weak_from_this(), now);
  sessions[id] = session;
  std::weak_ptr<Core> weak = weak_from_this();
  session->onClose = [weak, id] {
    auto core = weak.lock();
    if (!core) return;
    core->q->async([weak, id] {
      auto core = weak.lock();
      if (!core) return;
      core->sessions.erase(id);
      for (auto it = core->publishers.begin(); it != core->publishers.end();) {
        if (it->second == id) it = core->publishers.erase(it);
        else ++it;
      }
    });
  };
  session->start();
}

void RTMPServer::Core::sweep() {
  const double now = MediaClock::now();
  std::vector<std::shared_ptr<RTMPSession>> late;
  for (const auto& [id, s] : sessions)
    if (!s->streamKey && !s->closed && now - s->created >= kPublishWindow) late.push_back(s);
  for (auto& s : late) s->close(QStringLiteral("[rtmp] bağlantı kapatıldı: yayın başlamadı"));
  if (!refusals.empty() && (!lastRefusalLine || now - *lastRefusalLine >= kRefusalLogInterval)) logRefusals(now);
  // Addresses without a recent eviction are forgotten, so many addresses
  // passing through cannot grow the table.
  for (auto it = evictions.begin(); it != evictions.end();) {
    std::erase_if(it->second, [now](double t) { return now - t >= kEvictionWindow; });
    it = it->second.empty() ? evictions.erase(it) : std::next(it);
  }
}

void RTMPServer::Core::registerPublisher(const QString& key, const std::shared_ptr<RTMPSession>& session) {
  auto it = publishers.find(key);
  if (it != publishers.end() && it->second != session->id) {
    logLine(QStringLiteral("[rtmp] aynı anahtara yeni yayıncı bağlandı, eski bağlantı kapatılıyor"));
    auto old = sessions.find(it->second);
    if (old != sessions.end() && !old->second->closed)
      old->second->close(QStringLiteral("[rtmp] bağlantı kapatıldı: yerine yenisi geldi"));
  }
  publishers[key] = session->id;
}

void RTMPServer::Core::removePublisherOf(const QString& key) {
  auto it = publishers.find(key);
  if (it == publishers.end()) return;
  auto s = sessions.find(it->second);
  publishers.erase(it);
  if (s != sessions.end() && !s->second->closed)
    s->second->close(QStringLiteral("[rtmp] bağlantı kapatıldı: kamera durduruldu"));
}

}  // namespace pellavo
