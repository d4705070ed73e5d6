// The door: knocks, snapshots, slots, admission, turning away, kicking and
// the one teardown every guest ends in.

#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCard.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestText.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestVideoSink.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QTimer>

#include <thread>

namespace pellavo {

namespace {

constexpr int kSnapLargest = 1280;
const QStringList kSourcePrefixes{QStringLiteral("guestpv:"), QStringLiteral("guest:"),
                                  QStringLiteral("guestscreenpv:"), QStringLiteral("screen:guest")};

}  // namespace

void GuestCenter::knock(const QString& room, const QString& id, const QJsonObject& message) {
  if (id.isEmpty()) return;
  if (guest(id)) return;
  for (const GuestKnock& k : knocks_)
    if (k.id == id) return;
  if (knocks_.size() >= kMaxKnocks) return;
  GuestKnock k;
  k.id = id;
  k.room = room;
  k.name = cleanGuestText(message.value(QLatin1String("name")));
  if (k.name.isEmpty()) k.name = localized("Konuk");
  k.handle = cleanGuestHandle(message.value(QLatin1String("handle")));
  const QJsonValue device = message.value(QLatin1String("device"));
  k.device = device.isString() ? device.toString() : QString();
  k.browser = cleanGuestText(message.value(QLatin1String("browser")));
  k.at = clock_.wallNow();
  const bool relayOK = !hideIP_ || relayAvailable_;
  if (door_ == Door::open && guests_.size() < kMaxGuests && relayOK) {
    admit(k.id, k.room, k.name, k.handle, k.device, k.browser);
    return;
  }
  if (door_ == Door::open && !relayOK) setError(ipHidingText());
  knocks_.append(k);
  emit knocksChanged();
  // The device text is the guest's own: it is logged cleaned like any guest text.
  logLine(QStringLiteral("[konuk] kapıda biri var (") + cleanGuestText(k.device) + QStringLiteral(", ") + k.browser +
          QStringLiteral(")"));
  if (sound_ && now() - lastKnockSound_ > kKnockSoundGap) {
    lastKnockSound_ = now();
    if (links_.playSound) links_.playSound(QStringLiteral("Glass"));
  }
  if (links_.doorPanelRefresh) links_.doorPanelRefresh();
}

void GuestCenter::removeKnock(const QString& id) {
  const auto before = knocks_.size();
  knocks_.removeIf([&](const GuestKnock& k) { return k.id == id; });
  if (knocks_.size() != before) emit knocksChanged();
  if (links_.doorPanelRefresh) links_.doorPanelRefresh();
}

int GuestCenter::slotFor(const QString& id) {
  QSet<int> taken;
  for (const Guest* g : guests_) taken.insert(g->slot);
  int chosen = 0;
  if (slots_.contains(id) && !taken.contains(slots_.value(id))) return slots_.value(id);
  QSet<int> reserved;
  for (auto it = slots_.cbegin(); it != slots_.cend(); ++it) reserved.insert(it.value());
  for (int s = 1; s <= kMaxGuests && !chosen; ++s)
    if (!taken.contains(s) && !reserved.contains(s)) chosen = s;
  for (int s = 1; s <= kMaxGuests && !chosen; ++s)
    if (!taken.contains(s)) chosen = s;
  if (!chosen) chosen = 1;
  slots_.removeIf([&](const auto& entry) { return entry.value() == chosen && entry.key() != id; });
  slots_.insert(id, chosen);
  return chosen;
}

bool GuestCenter::admit(const QString& id, const QString& room, QString name, const QString& handle,
                        const QString& device, const QString& browser) {
  if (guests_.size() >= kMaxGuests) return false;
  if (guest(id)) return false;
  if (hideIP_ && !relayAvailable_) {
    setError(ipHidingText());
    logLine("[konuk] alınmadı: IP gizleme açık ama aktarma sunucusu yok");
    return false;
  }
  const int slot = slotFor(id);
  if (name.isEmpty()) name = localized("Konuk");
  auto* g = new Guest(id, room, slot, name, handle, device, browser, this);
  g->camera = std::make_shared<GuestVideoSink>(false, frames_);
  g->screen = std::make_shared<GuestVideoSink>(true, frames_);
  g->counted.at = now();
  updateTargets(*g);
  guests_.append(g);
  emit guestsChanged();
  AudioCenter& audio = *audio_;
  if (AudioChannel* ch = audio.addGuest(slot, name, g->line)) {
    ChannelSettings settings = ch->settings();
    settings.muted = false;
    ch->setSettings(settings);  // an admitted guest is always heard at first
  }
  clearLeftNote();
  refreshReturns();
  sendTo(room, {{QStringLiteral("t"), QStringLiteral("admit")}, {QStringLiteral("to"), id},
                {QStringLiteral("relay"), hideIP_}});
  logLine(QStringLiteral("[konuk] içeri alındı (yer %1)").arg(slot));
  return true;
}

void GuestCenter::turnAway(const GuestKnock& knock, bool block) {
  sendTo(knock.room, {{QStringLiteral("t"), QStringLiteral("reject")}, {QStringLiteral("to"), knock.id},
                      {QStringLiteral("block"), block}});
  removeKnock(knock.id);
}

void GuestCenter::kick(Guest* g, bool block) {
  if (!g || !guests_.contains(g)) return;
  if (g->peer) g->peer->send({{QStringLiteral("t"), QStringLiteral("kick")}, {QStringLiteral("blocked"), block}});
  sendTo(g->room, {{QStringLiteral("t"), QStringLiteral("kick")}, {QStringLiteral("to"), g->id},
                   {QStringLiteral("block"), block}});
  removeGuest(g, true);
}

void GuestCenter::guestLeft(Guest* g) {
  if (!g || !guests_.contains(g)) return;
  const QString note = localized("%@ ayrıldı", g->name());
  set(leftNote_, std::optional<QString>(note), &GuestCenter::leftNoteChanged);
  QPointer<GuestCenter> self(this);
  clock_.schedule(6, [self, note] {
    if (self && self->leftNote_ == note) self->clearLeftNote();
  });
  removeGuest(g, false);
}

void GuestCenter::removeGuest(Guest* g, bool later) {
  if (!g) return;
  reportUsage(*g);  // the last report goes before anything is torn down
  if (auto countdown = std::exchange(g->countdown, nullptr)) countdown->cancel();
  stopRecorder(*g);
  g->screenLive = false;
  const bool wasLive = g->stage().kind == GuestStage::Kind::live;
  g->setStage(GuestStage::backstage());
  g->line->onAir.store(false);
  g->line->talk.store(false);
  if (auto peer = std::exchange(g->peer, nullptr)) {
    if (later) {
      // Kept here, not by the timer, so that ending the connections reaches it too.
      leaving_.append(peer);
      QTimer::singleShot(400, this, [this, weak = std::weak_ptr<GuestPeer>(peer)] {
        const std::shared_ptr<GuestPeer> p = weak.lock();
        if (!p) return;
        p->close(false);
        leaving_.removeOne(p);
      });
    } else {
      peer->close(false);
    }
  } else {
    if (g->camera) g->camera->retire();
    if (g->screen) g->screen->retire();
  }
  AudioCenter& audio = *audio_;
  audio.removeGuest(g->slot);
  if (guests_.removeOne(g)) emit guestsChanged();
  for (const QString& prefix : kSourcePrefixes) frames_.remove(prefix + QString::number(g->slot));
  if (featured_ == g->id) setFeatured(std::nullopt);
  if (wasLive) applyLayout(true, false);
  updatePrivateTalk();
  refreshReturns();
  publishValues();
  if (links_.captionsGuestsChanged) links_.captionsGuestsChanged();
  g->deleteLater();
}

// --- Snapshots -------------------------------------------------------------------

std::optional<QImage> GuestCenter::decodeSnap(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QByteArray format = reader.format();
  if (format != "jpeg" && format != "png" && format != "webp") return std::nullopt;
  // The header's size first: a small file must not expand into a huge picture.
  const QSize size = reader.size();
  if (size.width() < 1 || size.height() < 1 || size.width() > kSnapLargest || size.height() > kSnapLargest)
    return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.size() != size) return std::nullopt;
  return image;
}

void GuestCenter::applySnap(const guestsignal::Snap& snap) {
  const auto it = std::find_if(knocks_.begin(), knocks_.end(), [&](const GuestKnock& k) { return k.id == snap.from; });
  if (it == knocks_.end()) return;
  it->level = snap.level;
  emit knocksChanged();
  if (!snap.image) return;
  // Decoding is guest-supplied work: it runs off the main thread.
  QPointer<GuestCenter> self(this);
  std::thread([self, id = snap.from, bytes = *snap.image] {
    auto image = decodeSnap(bytes);
    if (!image) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, image = std::move(*image)] {
      if (!self) return;
      for (GuestKnock& k : self->knocks_)
        if (k.id == id) {
          k.image = image;
          emit self->knocksChanged();
        }
    });
  }).detach();
}

// --- Start-up and periodic work ----------------------------------------------------

void GuestCenter::useSwitcher(Switcher* switcher) {
  switcher_ = switcher;
  switcherAlive_ = switcher;
}

void GuestCenter::attach(Switcher* switcher) {
  useSwitcher(switcher);
  if (timer_) return;
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &GuestCenter::tick);
  timer_->start();
  speakerTimer_ = new QTimer(this);
  speakerTimer_->setInterval(200);
  connect(speakerTimer_, &QTimer::timeout, this, &GuestCenter::speakerTick);
  speakerTimer_->start();
  (void)refreshRooms();
}

void GuestCenter::tick() {
  ++ticks_;
  const bool live = isLive();
  if (live != wasLive_) {
    wasLive_ = live;
    for (auto& [room, signal] : signals_)
      signal->send({{QStringLiteral("t"), QStringLiteral("live")}, {QStringLiteral("on"), live}});
    // Going on or off air ends every private talk.
    for (Guest* g : guests_) {
      g->setTalk(false);
      syncTalk(*g);
    }
    updatePrivateTalk();
    syncRecorders();
    for (Guest* g : guests_) sendInfo(*g);
  }
  if (ticks_ % 60 == 1) syncSignals();
  if (links_.doorPanelRefresh) links_.doorPanelRefresh();
  if (!knocks_.isEmpty() && ticks_ % 10 == 0) {
    const QDateTime wall = clock_.wallNow();
    const auto before = knocks_.size();
    knocks_.removeIf([&](const GuestKnock& k) { return k.at.secsTo(wall) > kKnockLifetime; });
    if (knocks_.size() != before) emit knocksChanged();
  }
  if (guests_.isEmpty()) return;
  if (ticks_ % 4 == 0) {
    storeStats();
    shareAudienceChat();
  }
  if (ticks_ % 120 == 0)
    for (Guest* g : guests_) reportUsage(*g);
  const QList<Guest*> present = guests_;
  for (Guest* g : present) {
    if (!guests_.contains(g)) continue;
    updateCard(*g);
    if (g->lostAt && now() - *g->lostAt > kLostGiveUp) guestLeft(g);
  }
  if (ticks_ % 10 == 0) {
    watchProgramScene();
    followBaseScene();
  }
  if (liveGuests().isEmpty()) return;
  // The host's tile beside live guests: drawn when the name changes, re-stamped
  // every tick so it goes stale once no guest is live.
  const QString name = hostName();
  if (!hostCard_ || hostCard_->first != name)
    if (PixelBufferRef buffer = guestCardBuffer(name)) hostCard_ = std::make_pair(name, buffer);
  if (hostCard_) frames_.put(hostCard_->second, QStringLiteral("guestcard:host"));
}

}  // namespace pellavo
