// What the phone server does with the phones once they are connected: each
// incoming message, the hello handshake, and the pushes of what changed.

#include "control/remote/RemotePeer.h"

#include "platform/MediaClock.h"
#include "platform/media/PictureScaler.h"
#include "platform/picture/BandWorkers.h"
#include "engine/frames/FrameStore.h"
#include "engine/model/StudioScene.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

constexpr int kChatWindow = 150;
constexpr int kMostThumbs = 40;
constexpr int kTitleLength = 140;
constexpr int kSayLength = 500;
// A device name is shown in lists and kept in the settings: one line, and short.
constexpr int kNameLength = 64;
constexpr double kLevelStep = 0.02;

// Asks thumbnail for the programme picture. It is not a UUID, so it cannot be taken for a scene or
// camera id.
const QString kProgram = QStringLiteral("program");

bool is(const RemoteMessage& m, const char* type) { return m.t == QLatin1String(type); }

QString deviceName(const std::optional<QString>& given) {
  QString name = given.value_or(QString());
  // Line breaks and other control characters would forge lines of the log.
  for (QChar& c : name)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  // Control characters are already spaces here, so simplified folds them together and trims the
  // ends: "My\nPhone " becomes "My Phone". The cut comes after that, so folded spaces do not use
  // up the length.
  name = RemoteServer::graphemePrefix(name.simplified(), kNameLength);
  return name.isEmpty() ? localized("Cihaz") : name;
}

// Linear in decibels and clamped at both ends: -60 dB gives 0, -30 dB gives 0.5, 0 dB gives 1, and
// -75 dB still gives 0.
float levelOf(float peakDb) { return std::clamp((peakDb + 60.0f) / 60.0f, 0.0f, 1.0f); }

// Compares with what the phone was last sent, not with the last measurement, so a slow drift still
// adds up: with 0.50 sent, 0.515 is held back and 0.53 goes out. One level past the step is enough
// to send the whole map.
bool levelsDue(const std::map<QString, double>& now, const std::map<QString, double>& sent) {
  if (now.size() != sent.size()) return true;
  for (const auto& [key, value] : now) {
    const auto it = sent.find(key);
    if (std::abs(value - (it == sent.end() ? 0.0 : it->second)) > kLevelStep) return true;
  }
  return false;
}

}  // namespace

// A message of an unknown type, or one that lacks a field its branch needs, is dropped without a
// reply. Some gaps have a default instead: a dial message without a delta turns by 0, and thumbs
// without ids sends no picture.
void RemoteServer::handleMessage(const RemoteMessage& message, const PeerRef& peer) {
  if (is(message, "hello")) {
    hello(message, peer);
  } else if (is(message, "run")) {
    if (message.action) perform(*message.action);
  } else if (is(message, "hold")) {
    const auto& a = message.action;
    // Only a moment can be held. A missing on is not read as a release; the message is dropped.
    if (a && a->kind == QLatin1String("moment") && a->target && message.on && services_)
      services_->holdMoment(*a->target, *message.on, peer->holder);
  } else if (is(message, "dial")) {
    if (message.dial) turnDial(message.dial->kind, message.dial->target, message.delta.value_or(0));
  } else if (is(message, "press")) {
    if (message.dial) press(*message.dial);
  } else if (is(message, "thumbs")) {
    sendThumbnails(message.ids.value_or(QStringList()), peer);
  } else if (is(message, "title")) {
    if (message.text && services_ && services_->live().phase == QLatin1String("idle"))
      services_->setTitle(graphemePrefix(*message.text, kTitleLength));
  } else if (is(message, "liveset")) {
    if (message.id) applyLiveSetting(*message.id, message.text, message.on);
  } else if (is(message, "say")) {
    if (message.text && services_) services_->send(graphemePrefix(*message.text, kSayLength));
  } else if (is(message, "platform")) {
    if (message.id && message.on && services_ && services_->isPlatform(*message.id)) setPlatform(*message.id, *message.on);
  }
}

void RemoteServer::hello(const RemoteMessage& message, const PeerRef& peer) {
  peer->name = deviceName(message.name);
  peer->ready = true;
  syncPeerFields();
  // Worked out before remember is called with this name, so the answer tells of earlier joins and
  // not of this one.
  const bool isNew =
      std::none_of(known_.begin(), known_.end(), [&](const Known& k) { return k.name == peer->name; });
  assign(lastJoinedNew_, isNew, &RemoteServer::lastJoinedNewChanged);
  remember(peer->name);
  assign(lastJoined_, peer->name, &RemoteServer::lastJoinedChanged);
  // Counted after both lastJoined fields are set, so a listener on joinsChanged finds the name and
  // newness of this join.
  ++joins_;
  emit joinsChanged();
  if (!everPaired_) {
    assign(everPaired_, true, &RemoteServer::everPairedChanged);
    (void)writeSetting(*defaults_, keys::remotePaired, true);
  }
  RemoteMessage welcome;
  welcome.t = QStringLiteral("welcome");
  welcome.name = hostName();
  welcome.version = 1;
  if (!send(welcome, peer)) return;
  // With these cleared, pushUpdates treats all three as unsent, so a second hello on the same
  // connection gets the catalogue, state and chat window again. The welcome has already been
  // written and stays ahead of them.
  peer->state.reset();
  peer->catalog.reset();
  peer->chat.reset();
  logLine(QStringLiteral("[kumanda] bağlandı: ") + peer->name);
  pushUpdates(true);
}

// Ids past the first kMostThumbs are ignored and an id without a fresh picture is skipped, so the
// phone may get fewer pictures than it asked for. The JPEG travels as Base64 because JSON text
// cannot carry raw bytes.
void RemoteServer::sendThumbnails(const QStringList& ids, const PeerRef& peer) {
  for (const QString& id : ids.mid(0, kMostThumbs)) {
    const auto jpeg = thumbnail(id, true);
    if (!jpeg) continue;
    RemoteMessage thumb;
    thumb.t = QStringLiteral("thumb");
    thumb.id = id;
    thumb.data = QString::fromLatin1(jpeg->toBase64());
    if (!send(thumb, peer)) return;
  }
}

// False means one thing: the peer was dropped here and the caller must stop sending to it. A
// message that cannot be encoded, or a connection already gone, writes nothing and still gives
// true.
bool RemoteServer::send(const RemoteMessage& message, const PeerRef& peer) {
  const auto line = message.encodedLine();
  if (!line || !peer->conn) return true;
  peer->conn->write(*line);
  // A phone that stops reading would have the studio queue pictures for it without end.
  // Written text is encrypted at once, so the backlog sits in the encrypted count.
  if (peer->conn->bytesToWrite() + peer->conn->encryptedBytesToWrite() > kMostUnsent) {
    logLine(QStringLiteral("[kumanda] bağlantı kapatıldı: telefon okumuyor (") + peer->name + QLatin1Char(')'));
    dropPeer(peer);
    return false;
  }
  return true;
}

// Takes one snapshot of the studio per pass and sends each ready phone just the parts that differ
// from what that phone was last sent. The catalogue is rebuilt when forced or on each tenth pass;
// in between, the cached one is compared.
void RemoteServer::pushUpdates(bool force) {
  // The send loop runs over this copy and not over peers_, because send may drop a peer in the
  // middle of it.
  std::vector<PeerRef> ready;
  for (const PeerRef& p : peers_)
    if (p->ready) ready.push_back(p);
  if (ready.empty() || !studio()) return;
  ++tick_;
  if (force || tick_ % 10 == 0) catalog_ = buildCatalog();

  const RemoteState state = snapshotState();
  const std::map<QString, double> levelMap = levels();
  const std::vector<RemoteChat> window = services_->recentChat(kChatWindow);
  QStringList windowIDs;
  int moderators = 0;
  for (const RemoteChat& c : window) {
    windowIDs << c.id;
    moderators += c.mod.value_or(false) ? 1 : 0;
  }
  // Sums up what can change while the message ids stay the same: how many messages in the window
  // carry the mod mark, and the readiness of each platform. With two such messages and no
  // readiness entries it reads "2||||".
  QString flags = QString::number(moderators);
  const RemoteServices::Moderation moderation = services_->moderation();
  for (const char* platform : {"youtube", "twitch", "kick", "x"}) {
    const auto it = moderation.readiness.find(QString::fromLatin1(platform));
    flags += QLatin1Char('|') + (it == moderation.readiness.end() ? QString() : it->second);
  }

  const auto message = [](const char* type) {
    RemoteMessage m;
    m.t = QString::fromLatin1(type);
    return m;
  };
  for (const PeerRef& peer : ready) {
    if (!peer->catalog || !(*peer->catalog == catalog_)) {
      peer->catalog = catalog_;
      RemoteMessage m = message("catalog");
      m.catalog = catalog_;
      // A failed send means this phone is gone, so the loop goes on to the next one.
      if (!send(m, peer)) continue;
    }
    if (!peer->state || !(*peer->state == state)) {
      peer->state = state;
      RemoteMessage m = message("state");
      m.state = state;
      if (!send(m, peer)) continue;
    }
    if (levelsDue(levelMap, peer->levels)) {
      peer->levels = levelMap;
      RemoteMessage m = message("levels");
      m.levels = levelMap;
      if (!send(m, peer)) continue;
    }
    // Comparing ids would miss a change in the flags, so forgetting the chat makes the next step
    // send the whole window.
    if (peer->chatFlags != flags) {
      peer->chatFlags = flags;
      peer->chat.reset();
    }
    if (!peer->chat) {
      peer->chat = windowIDs;
      RemoteMessage m = message("chat.reset");
      m.chat = window;
      send(m, peer);
    } else if (*peer->chat != windowIDs) {
      // Only the difference is sent. If the phone holds a, b, c and the window is b, c, d, it gets
      // a chat.remove with a, then a chat with d. A message whose id stays is not sent again.
      const QSet<QString> held(peer->chat->begin(), peer->chat->end());
      const QSet<QString> current(windowIDs.begin(), windowIDs.end());
      QStringList removed;
      for (const QString& id : *peer->chat)
        if (!current.contains(id)) removed << id;
      std::vector<RemoteChat> added;
      for (const RemoteChat& c : window)
        if (!held.contains(c.id)) added.push_back(c);
      peer->chat = windowIDs;
      if (!removed.isEmpty()) {
        RemoteMessage m = message("chat.remove");
        m.ids = removed;
        if (!send(m, peer)) continue;
      }
      if (!added.empty()) {
        RemoteMessage m = message("chat");
        m.chat = std::move(added);
        send(m, peer);
      }
    }
  }
}

// The moments volume is not remembered across a press: from 0.3 it goes to 0, and the next press
// sets 0.8. The push at the end shows the phones the result without waiting for the next pass.
void RemoteServer::press(const RemoteDial& dial) {
  if (dial.kind == QLatin1String("volume")) {
    perform(RemoteAction{QStringLiteral("mute"), dial.target, std::nullopt});
  } else if (dial.kind == QLatin1String("moments") && services_) {
    services_->setMomentsVolume(services_->momentsVolume() < 0.005 ? 0.8 : 0.0);
  }
  pushUpdates(false);
}

// Keys have the form of RemoteDial::key, such as "volume:master". A disabled channel is left out,
// which changes the size of the map and so makes levelsDue send it.
std::map<QString, double> RemoteServer::levels() const {
  std::map<QString, double> out;
  if (!services_) return out;
  out[RemoteDial{QStringLiteral("volume"), QStringLiteral("master")}.key()] = levelOf(services_->masterPeakDb());
  for (const RemoteServices::Channel& c : services_->channels())
    if (c.enabled) out[QStringLiteral("volume:") + c.id] = levelOf(c.peakDb);
  return out;
}

std::optional<QByteArray> RemoteServer::thumbnail(const QString& id, bool wake) {
  Switcher* studioModel = studio();
  if (!studioModel) return std::nullopt;
  const double now = MediaClock::now();
  // Stamped before the lookup, so a request that ends without a picture counts as well.
  if (wake) lastThumb_ = now;
  const FrameStore& frames = studioModel->frames();
  const auto fresh = [&](const std::optional<FrameStore::Frame>& f, double age) {
    return f && f->buffer && now - f->time < age;
  };
  std::optional<FrameStore::Frame> frame;
  int width = 400;
  if (id == kProgram) {
    frame = frames.latest(QStringLiteral("__program__"));
    if (!fresh(frame, 6)) return std::nullopt;
    width = 480;
  } else {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull()) return std::nullopt;
    frame = frames.latest(QStringLiteral("scene:") + uuid.toString(QUuid::WithoutBraces).toUpper());
    // A UUID may name a scene or a camera. The scene's frame is tried first, and without one
    // younger than 6 seconds the id is looked up among the cameras, whose frame must be younger
    // than 1.5 seconds.
    if (!fresh(frame, 6)) {
      const auto& cameras = studioModel->cameraList().cameras();
      const auto camera = std::find_if(cameras.begin(), cameras.end(),
                                       [&](const CameraInfo& c) { return stableUUID(c.id) == uuid; });
      if (camera == cameras.end()) return std::nullopt;
      frame = frames.latest(camera->id);
      if (!fresh(frame, 1.5)) return std::nullopt;
    }
  }

  const PixelBuffer& picture = *frame->buffer;
  // Keeps the picture's proportions: 1920 by 1080 at width 400 becomes 400 by 225. The lower
  // bounds of 1 prevent a division by zero and an empty target.
  const double scale = double(width) / double(std::max(1, picture.width()));
  const int height = std::max(1, int(std::lround(picture.height() * scale)));
  // The QImage below uses these pixels in place without copying them, so small must live until the
  // JPEG is written.
  const PixelBufferRef small = PixelBuffer::make(width, height, PixelFormat::bgra);
  if (!scaler_) scaler_ = std::make_unique<PictureScaler>(&BandWorkers::shared());
  if (!small || !scaler_->scale(picture, *small, PictureScaler::Fit::stretch)) return std::nullopt;
  // The pixels are B, G, R, A in memory: Qt's 32-bit RGB on this byte order; alpha is dropped.
  QImage image(small->plane(0), width, height, small->bytesPerRow(0), QImage::Format_RGB32);
  image.setColorSpace(QColorSpace::SRgb);
  QByteArray jpeg;
  QBuffer out(&jpeg);
  out.open(QIODevice::WriteOnly);
  QImageWriter writer(&out, "jpeg");
  writer.setQuality(60);
  if (!writer.write(image)) return std::nullopt;
  return jpeg;
}

}  // namespace pellavo
