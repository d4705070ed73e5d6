#include "guests/model/GuestCenter.h"

#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "audio/guestline/GuestTalk.h"
#include "guests/model/GuestText.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "platforms/account/AccountCenter.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>

#include <thread>

namespace pellavo {

std::optional<GuestCenter::Door> guestDoorFromString(const QString& text) {
  if (text == QLatin1String("ask")) return GuestCenter::Door::ask;
  if (text == QLatin1String("open")) return GuestCenter::Door::open;
  return std::nullopt;
}

QString toString(GuestCenter::Door door) {
  return door == GuestCenter::Door::open ? QStringLiteral("open") : QStringLiteral("ask");
}

GuestCenter::GuestCenter(GuestCenterSetup setup, QObject* parent)
    : QObject(parent), account_(setup.account ? *setup.account : AccountCenter::shared()),
      clock_(setup.clock ? *setup.clock : AccountClock::real()),
      defaults_(setup.defaults ? *setup.defaults : Defaults::shared()), audio_(setup.audio),
      frames_(setup.frames ? *setup.frames : FrameStore::shared()),
      returns_(setup.returns ? *setup.returns : GuestReturn::shared()),
      links_(std::move(setup.links)), talk_(setup.talk ? *setup.talk : GuestTalk::shared()) {
  loadSettings();
  // The chosen room goes through its setter, which writes the key back.
  setRoomID(defaults_.string(QStringLiteral("guests.room")));
  // The rooms are read at start when signed in; a sign-in after the start
  // reads them then, or they would stay unknown until the next run.
  hadToken_ = signedIn();
  connect(&account_, &AccountCenter::changed, this, [this] {
    const bool now = signedIn();
    if (now && !hadToken_ && timer_) (void)refreshRooms();
    hadToken_ = now;
  });
}

GuestCenter::~GuestCenter() {
  // Countdowns end quietly: they find the centre gone when they wake.
  for (Guest* g : guests_)
    if (auto countdown = std::exchange(g->countdown, nullptr)) countdown->cancel();
  for (auto& [room, signal] : signals_) delete signal;
  // The connections outlive nothing of the centre's.
  endConnections();
  qDeleteAll(guests_);
}

// --- Settings ----------------------------------------------------------------

void GuestCenter::loadSettings() {
  const auto flag = [this](const char* key) { return defaults_.boolean(QLatin1String(key)).value_or(true); };
  hideIP_ = defaults_.boolean(QStringLiteral("guests.hideIP")).value_or(false);
  door_ = guestDoorFromString(defaults_.string(QStringLiteral("guests.door")).value_or(QString())).value_or(Door::ask);
  sound_ = flag("guests.sound");
  shareChat_ = flag("guests.shareChat");
  showNames_ = flag("guests.names");
  captionNames_ = flag("guests.captionNames");
  isolate_ = defaults_.boolean(QStringLiteral("guests.isolate")).value_or(false);
  layout_ = guestLayoutFromRaw(defaults_.string(QStringLiteral("guests.layout")).value_or(QString()));
  highlightSpeaker_ = flag("guests.highlightSpeaker");
}

void GuestCenter::writeBool(const char* key, bool on) { (void)defaults_.set(QLatin1String(key), on); }

void GuestCenter::setRoomID(std::optional<QString> id) {
  set(roomID_, std::move(id), &GuestCenter::roomIDChanged);
  if (roomID_) (void)defaults_.set(QStringLiteral("guests.room"), *roomID_);
  else defaults_.remove(QStringLiteral("guests.room"));
}

void GuestCenter::setDoor(Door door) {
  set(door_, door, &GuestCenter::settingsChanged);
  (void)defaults_.set(QStringLiteral("guests.door"), toString(door_));
}

void GuestCenter::setHideIP(bool on) {
  set(hideIP_, on, &GuestCenter::settingsChanged);
  writeBool("guests.hideIP", on);
  clearIPHidingError();
}

void GuestCenter::clearIPHidingError() {
  if (hideIP_ && !relayAvailable_) return;
  if (error_ == ipHidingText()) setError(std::nullopt);
}

void GuestCenter::setSound(bool on) {
  set(sound_, on, &GuestCenter::settingsChanged);
  writeBool("guests.sound", on);
}

void GuestCenter::setShareChat(bool on) {
  set(shareChat_, on, &GuestCenter::settingsChanged);
  writeBool("guests.shareChat", on);
}

void GuestCenter::setShowNames(bool on) {
  set(showNames_, on, &GuestCenter::settingsChanged);
  writeBool("guests.names", on);
  applyLayout(false, false);
}

void GuestCenter::setCaptionNames(bool on) {
  set(captionNames_, on, &GuestCenter::settingsChanged);
  writeBool("guests.captionNames", on);
}

void GuestCenter::setIsolate(bool on) {
  set(isolate_, on, &GuestCenter::settingsChanged);
  writeBool("guests.isolate", on);
  syncRecorders();
}

void GuestCenter::setLayout(std::optional<GuestLayout> layout) {
  const bool changed = layout != layout_;
  set(layout_, layout, &GuestCenter::settingsChanged);
  if (layout_) (void)defaults_.set(QStringLiteral("guests.layout"), rawValue(*layout_));
  else defaults_.remove(QStringLiteral("guests.layout"));
  if (changed) applyLayout(true, false);
}

void GuestCenter::setHighlightSpeaker(bool on) {
  set(highlightSpeaker_, on, &GuestCenter::settingsChanged);
  writeBool("guests.highlightSpeaker", on);
  applyLayout(false, false);
}

void GuestCenter::setFeatured(std::optional<QString> id) {
  const bool changed = id != featured_;
  set(featured_, std::move(id), &GuestCenter::featuredChanged);
  if (changed) applyLayout(true, false);
}

void GuestCenter::setShowInvite(bool on) { set(showInvite_, on, &GuestCenter::showInviteChanged); }

QString GuestCenter::ipHidingText() {
  return localized(
      "IP gizleme şu an kullanılamıyor (aktarma sunucusuna ulaşılamıyor), bu yüzden konuk içeri alınmadı. IP "
      "adresinin konuğa görünmesini kabul ediyorsan konuk ayarlarında “IP adresimi gizle”yi kapat.");
}

// --- Queries -------------------------------------------------------------------

std::optional<GuestRoom> GuestCenter::currentRoom() const {
  if (!roomID_) return std::nullopt;
  for (const GuestRoom& room : rooms_)
    if (room.id == *roomID_) return room;
  return std::nullopt;
}

Guest* GuestCenter::guest(const QString& id) const {
  for (Guest* g : guests_)
    if (g->id == id) return g;
  return nullptr;
}

std::optional<QString> GuestCenter::speakerName(int slot) const {
  if (slot == 0) return hostName();
  for (Guest* g : guests_)
    if (g->slot == slot) return g->name();
  return std::nullopt;
}

AudioChannel* GuestCenter::channel(const Guest& guest) const {
  AudioCenter& audio = *audio_;
  const QString id = QStringLiteral("guest:") + QString::number(guest.slot);
  for (AudioChannel* ch : audio.channels())
    if (ch->id == id) return ch;
  return nullptr;
}

bool GuestCenter::signedIn() const { return account_.token().has_value(); }

// --- Names on air ----------------------------------------------------------------

QMap<QString, QVariant> GuestCenter::nameValues() const {
  QMap<QString, QVariant> values;
  const QList<Guest*> live = liveGuests();
  values.insert(QStringLiteral("konuk.sayi"), static_cast<double>(live.size()));
  for (int i = 1; i <= kMaxGuests; ++i) {
    const Guest* holder = nullptr;
    for (const Guest* g : guests_)
      if (g->slot == i && g->stage().kind == GuestStage::Kind::live) {
        holder = g;
        break;
      }
    const QString prefix = QStringLiteral("konuk.%1.").arg(i);
    values.insert(prefix + QStringLiteral("ad"), holder ? holder->name() : QString());
    values.insert(prefix + QStringLiteral("kullanici"),
                  holder && !holder->handle().isEmpty() ? QStringLiteral("@") + holder->handle() : QString());
  }
  return values;
}

QString GuestCenter::hostName() const {
  if (links_.accountNames)
    for (const QString& name : links_.accountNames())
      if (!name.isEmpty()) return name;
  if (const auto user = account_.signedInUser()) return user->name;
  return QStringLiteral("Pellavo");
}

void GuestCenter::publishValues() {
  if (links_.liveValues) links_.liveValues();
}

}  // namespace pellavo
