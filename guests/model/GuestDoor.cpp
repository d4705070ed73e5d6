// The door: knocks, snapshots, slots, admission and turning away.

#include "guests/model/GuestDoor.h"

#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCenter.h"
#include "guests/model/GuestText.h"
#include "guests/peer/GuestVideoSink.h"
#include "engine/frames/FrameStore.h"
#include "platforms/account/AccountClock.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <thread>

namespace pellavo {

namespace {

// Decides who gets from a knock to a seat. A knock is checked, cleaned and then either admitted at
// once or put on the waiting list, where snapshots update it until it is admitted, turned away or
// expires. Admission picks a slot, builds the Guest with its video sinks, hands it to the centre,
// opens a mixer channel and tells the guest's page. The slots given out are remembered by guest
// id, so a returning guest can sit where they sat before. Snapshot pictures are decoded on another
// thread and come back to the main thread before the list is touched.
constexpr int kSnapLargest = 1280;

}  // namespace

// Unknown text gives no mode, which leaves the default to the caller; the constructor falls back
// to ask, so an unreadable setting never opens the door.
std::optional<GuestDoor::Mode> guestDoorFromString(const QString& text) {
  if (text == QLatin1String("ask")) return GuestDoor::Mode::ask;
  if (text == QLatin1String("open")) return GuestDoor::Mode::open;
  return std::nullopt;
}

QString toString(GuestDoor::Mode mode) {
  return mode == GuestDoor::Mode::open ? QStringLiteral("open") : QStringLiteral("ask");
}

GuestDoor::GuestDoor(GuestCenter& center, Defaults& defaults, AccountClock& clock, FrameStore& frames,
                     AudioCenter* audio)
    : center_(center), defaults_(defaults), clock_(clock), frames_(frames), audio_(audio) {
  mode_ = guestDoorFromString(readSetting(defaults_, keys::guestsDoor)).value_or(Mode::ask);
}

// The setting is written even when the mode is unchanged, while the signal goes out only on a
// change.
void GuestDoor::setMode(Mode mode) {
  if (mode_ != mode) {
    mode_ = mode;
    emit modeChanged();
  }
  (void)writeSetting(defaults_, keys::guestsDoor, toString(mode_));
}

void GuestDoor::setShowInvite(bool on) {
  if (showInvite_ == on) return;
  showInvite_ = on;
  emit showInviteChanged();
}

void GuestDoor::knock(const QString& room, const QString& id, const QJsonObject& message) {
  if (id.isEmpty()) return;
  if (center_.guest(id)) return;
  // A repeated knock leaves the first one as it is, time included, so knocking again does not
  // prolong the wait.
  for (const GuestKnock& k : knocks_)
    if (k.id == id) return;
  // This limit comes before the open door's admission, so with twelve waiting a further knock is
  // dropped in either mode.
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
  // Hiding the IP needs a relay: with hiding on and no relay available, even an open door keeps
  // the guest waiting.
  const bool relayOK = !center_.hideIP() || center_.relayAvailable();
  if (mode_ == Mode::open && center_.guests().size() < GuestCenter::kMaxGuests && relayOK) {
    admit(k.id, k.room, k.name, k.handle, k.device, k.browser);
    return;
  }
  // Only the open door reports this here, since the host expected the guest to walk in. When the
  // door asks, admit reports it once the host tries to let the guest in.
  if (mode_ == Mode::open && !relayOK) center_.setError(GuestCenter::ipHidingText());
  knocks_.append(k);
  emit knocksChanged();
  // The device text is the guest's own: it is logged cleaned like any guest text.
  logLine(QStringLiteral("[konuk] kapıda biri var (") + cleanGuestText(k.device) + QStringLiteral(", ") + k.browser +
          QStringLiteral(")"));
  const GuestServices& links = center_.services();
  // Silent knocks do not move the mark: after a sound at 10 s, a knock at 13 s is silent and one
  // at 14.5 s sounds again. The mark starts far in the past, so the first knock is heard.
  if (center_.sound() && clock_.now() - lastKnockSound_ > kKnockSoundGap) {
    lastKnockSound_ = clock_.now();
    if (links.playSound) links.playSound(QStringLiteral("Glass"));
  }
  if (links.doorPanelRefresh) links.doorPanelRefresh();
}

void GuestDoor::removeKnock(const QString& id) {
  const auto before = knocks_.size();
  knocks_.removeIf([&](const GuestKnock& k) { return k.id == id; });
  if (knocks_.size() != before) emit knocksChanged();
  const GuestServices& links = center_.services();
  if (links.doorPanelRefresh) links.doorPanelRefresh();
}

void GuestDoor::expireKnocks() {
  if (knocks_.isEmpty()) return;
  const QDateTime wall = clock_.wallNow();
  const auto before = knocks_.size();
  // Whole seconds are compared, and the limit itself still counts as waiting: a knock 1800 seconds
  // old stays, one of 1801 goes.
  knocks_.removeIf([&](const GuestKnock& k) { return k.at.secsTo(wall) > kKnockLifetime; });
  if (knocks_.size() != before) emit knocksChanged();
}

// Slots run from 1, so 0 in chosen means none found yet. The remembered slot comes first, then one
// that is neither occupied nor remembered for anybody, then any unoccupied one. If A holds 1 and
// B, now away, is remembered at 2, a newcomer gets 3 if there is one, and otherwise takes 2.
int GuestDoor::slotFor(const QString& id) {
  constexpr int kMaxGuests = GuestCenter::kMaxGuests;
  QSet<int> taken;
  for (const Guest* g : center_.guests()) taken.insert(g->slot);
  int chosen = 0;
  if (slots_.contains(id) && !taken.contains(slots_.value(id))) return slots_.value(id);
  QSet<int> reserved;
  for (auto it = slots_.cbegin(); it != slots_.cend(); ++it) reserved.insert(it.value());
  for (int s = 1; s <= kMaxGuests && !chosen; ++s)
    if (!taken.contains(s) && !reserved.contains(s)) chosen = s;
  for (int s = 1; s <= kMaxGuests && !chosen; ++s)
    if (!taken.contains(s)) chosen = s;
  if (!chosen) chosen = 1;
  // One slot is remembered for one id at most. A guest whose remembered slot is given away here is
  // treated as new on the next visit.
  slots_.removeIf([&](const auto& entry) { return entry.value() == chosen && entry.key() != id; });
  slots_.insert(id, chosen);
  return chosen;
}

bool GuestDoor::admit(const QString& id, const QString& room, QString name, const QString& handle,
                      const QString& device, const QString& browser) {
  // The checks that knock made are repeated because the host may answer much later, when the
  // seats, the guest list or the relay have changed. They come before slotFor, so a refusal leaves
  // the remembered slots untouched.
  if (center_.guests().size() >= GuestCenter::kMaxGuests) return false;
  if (center_.guest(id)) return false;
  if (center_.hideIP() && !center_.relayAvailable()) {
    center_.setError(GuestCenter::ipHidingText());
    logLine("[konuk] alınmadı: IP gizleme açık ama aktarma sunucusu yok");
    return false;
  }
  const int slot = slotFor(id);
  if (name.isEmpty()) name = localized("Konuk");
  // The centre is the parent, so the Guest is freed with it at the latest.
  auto* g = new Guest(id, room, slot, name, handle, device, browser, &center_);
  g->camera = std::make_shared<GuestVideoSink>(false, frames_);
  g->screen = std::make_shared<GuestVideoSink>(true, frames_, center_.services().screenGuard);
  g->counted.at = clock_.now();
  center_.updateTargets(*g);
  center_.addGuest(g);
  AudioCenter& audio = *audio_;
  if (AudioChannel* ch = audio.addGuest(slot, name, g->line)) {
    ChannelSettings settings = ch->settings();
    settings.muted = false;
    ch->setSettings(settings);  // an admitted guest is always heard at first
  }
  center_.clearLeftNote();
  center_.refreshReturns();
  // The page is told last, once the guest, the sinks and the channel are in place. It also learns
  // here whether it must connect through the relay.
  center_.sendTo(room, {{QStringLiteral("t"), QStringLiteral("admit")}, {QStringLiteral("to"), id},
                        {QStringLiteral("relay"), center_.hideIP()}});
  logLine(QStringLiteral("[konuk] içeri alındı (yer %1)").arg(slot));
  return true;
}

void GuestDoor::turnAway(const GuestKnock& knock, bool block) {
  center_.sendTo(knock.room, {{QStringLiteral("t"), QStringLiteral("reject")}, {QStringLiteral("to"), knock.id},
                              {QStringLiteral("block"), block}});
  removeKnock(knock.id);
}

// --- Snapshots -------------------------------------------------------------------

std::optional<QImage> GuestDoor::decodeSnap(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // With no format set beforehand, Qt works it out from the content, so the guest's claim about
  // the file type plays no part.
  const QByteArray format = reader.format();
  if (format != "jpeg" && format != "png" && format != "webp") return std::nullopt;
  // The header's size first: a small file must not expand into a huge picture.
  const QSize size = reader.size();
  // Both sides must lie between 1 and 1280: 1280 by 720 passes, 1281 by 10 does not. An unreadable
  // header gives an invalid size, which fails here too.
  if (size.width() < 1 || size.height() < 1 || size.width() > kSnapLargest || size.height() > kSnapLargest)
    return std::nullopt;
  QImage image;
  // A picture that decodes to another size than its header announced is refused, since the limit
  // was checked against the header.
  if (!reader.read(&image) || image.size() != size) return std::nullopt;
  return image;
}

void GuestDoor::applySnap(const guestsignal::Snap& snap) {
  const auto it = std::find_if(knocks_.begin(), knocks_.end(), [&](const GuestKnock& k) { return k.id == snap.from; });
  if (it == knocks_.end()) return;
  // The level applies at once, even when no picture came or the picture later fails to decode.
  it->level = snap.level;
  emit knocksChanged();
  if (!snap.image) return;
  // Decoding is guest-supplied work: it runs off the main thread.
  QPointer<GuestDoor> self(this);
  // The thread gets its own copies of the id and the bytes and calls a static method, so it reads
  // no state of the door.
  std::thread([self, id = snap.from, bytes = *snap.image] {
    auto image = decodeSnap(bytes);
    if (!image) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, id, image = std::move(*image)] {
      if (!self) return;
      // The knock is looked up again by id, because it may have been answered or have expired
      // during the decoding; the picture is then dropped.
      for (GuestKnock& k : self->knocks_)
        if (k.id == id) {
          k.image = image;
          emit self->knocksChanged();
        }
    });
  }).detach();
}

}  // namespace pellavo
