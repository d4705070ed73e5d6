/*
 * Keeps the list of admitted guests and ties the signalling, the mixer, the frame store and the
 * centre's own parts together. attach() starts two timers, and tick() then spreads the periodic
 * work over its tick count, from refreshing cards to giving up on lost guests. Kicks, departures
 * and lost guests end in removeGuest(), which stops a guest's recording, sound and pictures before
 * the stage and the return pictures are brought up to date. Setters store their value and, where
 * the layout depends on it, apply the layout again.
 */
#include "guests/model/GuestCenter.h"

#include "audio/engine/AudioCenter.h"
#include "audio/engine/AudioChannel.h"
#include "audio/guestline/GuestTalk.h"
#include "guests/model/GuestCard.h"
#include "guests/model/GuestText.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "platforms/account/AccountCenter.h"
#include "engine/frames/FrameStore.h"
#include "engine/switcher/Switcher.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QBuffer>
#include <QImageReader>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace pellavo {

namespace {

// The slot number is appended to each prefix, so slot 2 owns "guestpv:2", "guest:2",
// "guestscreenpv:2" and "screen:guest2" in the frame store.
const QStringList kSourcePrefixes{QStringLiteral("guestpv:"), QStringLiteral("guest:"),
                                  QStringLiteral("guestscreenpv:"), QStringLiteral("screen:guest")};

}  // namespace

// The account, defaults, audio, frames and returns pointers are needed from the first line on;
// only the clock and the talk detector have a fallback for null.
GuestCenter::GuestCenter(GuestCenterSetup setup, QObject* parent)
    : QObject(parent), account_(*setup.account),
      clock_(setup.clock ? *setup.clock : AccountClock::real()),
      defaults_(*setup.defaults), audio_(setup.audio),
      frames_(FrameStore::handed(setup.frames, "guests")),
      returns_(*setup.returns),
      links_(std::move(setup.links)), talk_(setup.talk ? *setup.talk : setup.audio->mixState().talk()),
      rooms_(*this, account_, defaults_), door_(*this, defaults_, clock_, frames_, audio_),
      staging_(*this, clock_, frames_, talk_), controls_(*this, clock_, audio_), recordings_(*this, audio_) {
  loadSettings();
  connect(&door_, &GuestDoor::modeChanged, this, &GuestCenter::settingsChanged);
  // The rooms are read at start when signed in; a sign-in after the start
  // reads them then, or they would stay unknown until the next run.
  hadToken_ = signedIn();
  // Only the step from signed out to signed in refreshes, and only once timer_ exists, because
  // attach() makes the first refresh itself.
  connect(&account_, &AccountCenter::changed, this, [this] {
    const bool now = signedIn();
    if (now && !hadToken_ && timer_) (void)rooms_.refresh();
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
  // Guests go last, after their countdowns are cancelled and the connections that write into them
  // have ended.
  qDeleteAll(guests_);
}

// --- Settings ----------------------------------------------------------------

void GuestCenter::loadSettings() {
  hideIP_ = readSetting(defaults_, keys::guestsHideIP);
  sound_ = readSetting(defaults_, keys::guestsSound);
  shareChat_ = readSetting(defaults_, keys::guestsShareChat);
  showNames_ = readSetting(defaults_, keys::guestsNames);
  captionNames_ = readSetting(defaults_, keys::guestsCaptionNames);
  isolate_ = readSetting(defaults_, keys::guestsIsolate);
  layout_ = guestLayoutFromRaw(readSetting(defaults_, keys::guestsLayout));
  highlightSpeaker_ = readSetting(defaults_, keys::guestsHighlightSpeaker);
}

// The result of the write is dropped: a setting that fails to store still holds for this run.
void GuestCenter::writeBool(const Key<bool>& key, bool on) { (void)writeSetting(defaults_, key, on); }

void GuestCenter::setHideIP(bool on) {
  set(hideIP_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsHideIP, on);
  clearIPHidingError();
}

// The message stays while hiding is on and the relay is unreachable, since it is still true then.
// Otherwise it is cleared, but only if the error shown is this very text, so another error
// survives.
void GuestCenter::clearIPHidingError() {
  if (hideIP_ && !relayAvailable_) return;
  if (error_ == ipHidingText()) setError(std::nullopt);
}

void GuestCenter::setSound(bool on) {
  set(sound_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsSound, on);
}

void GuestCenter::setShareChat(bool on) {
  set(shareChat_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsShareChat, on);
}

void GuestCenter::setShowNames(bool on) {
  set(showNames_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsNames, on);
  applyLayout(false, false);
}

void GuestCenter::setCaptionNames(bool on) {
  set(captionNames_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsCaptionNames, on);
}

void GuestCenter::setIsolate(bool on) {
  set(isolate_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsIsolate, on);
  recordings_.sync();
}

void GuestCenter::setLayout(std::optional<GuestLayout> layout) {
  // Compared before set() overwrites layout_, or the change could no longer be seen. No layout is
  // stored as a removed key rather than as a value.
  const bool changed = layout != layout_;
  set(layout_, layout, &GuestCenter::settingsChanged);
  if (layout_) (void)writeSetting(defaults_, keys::guestsLayout, rawValue(*layout_));
  else removeSetting(defaults_, keys::guestsLayout);
  if (changed) applyLayout(true, false);
}

void GuestCenter::setHighlightSpeaker(bool on) {
  set(highlightSpeaker_, on, &GuestCenter::settingsChanged);
  writeBool(keys::guestsHighlightSpeaker, on);
  applyLayout(false, false);
}

void GuestCenter::setFeatured(std::optional<QString> id) {
  // This must come before id is moved from in the next statement.
  const bool changed = id != featured_;
  set(featured_, std::move(id), &GuestCenter::featuredChanged);
  if (changed) applyLayout(true, false);
}

QString GuestCenter::ipHidingText() {
  return localized(
      "IP gizleme şu an kullanılamıyor (aktarma sunucusuna ulaşılamıyor), bu yüzden konuk içeri alınmadı. IP "
      "adresinin konuğa görünmesini kabul ediyorsan konuk ayarlarında “IP adresimi gizle”yi kapat.");
}

// --- Queries -------------------------------------------------------------------

Guest* GuestCenter::guest(const QString& id) const {
  for (Guest* g : guests_)
    if (g->id == id) return g;
  return nullptr;
}

// Slot 0 is the host; an unoccupied slot gives no name.
std::optional<QString> GuestCenter::speakerName(int slot) const {
  if (slot == 0) return hostName();
  for (Guest* g : guests_)
    if (g->slot == slot) return g->name();
  return std::nullopt;
}

// A negative slot from the detector becomes 0, the host's.
int GuestCenter::speakingSlot() const { return std::max(talk_.current.load(std::memory_order_relaxed), 0); }

bool GuestCenter::returnBusy() const { return returns_.busy(); }

// Finds the mixer channel by its id, "guest:3" for slot 3; null while the mix has no such channel.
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
  // Every slot gets both of its keys, with empty texts when no live guest holds it. With only Ada
  // (handle "ada") live in slot 2, "konuk.sayi" is 1, "konuk.2.ad" is "Ada" and
  // "konuk.2.kullanici" is "@ada".
  QMap<QString, QVariant> values;
  const QList<Guest*> live = staging_.liveGuests();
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

// The first non-empty platform account name wins, then the signed-in user's name, then the app's
// own name.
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

// --- Guests arriving and leaving ---------------------------------------------------

void GuestCenter::addGuest(Guest* g) {
  guests_.append(g);
  emit guestsChanged();
}

// The kick goes out both over the guest's own connection and through the room's signalling.
// Removing with later set leaves the peer open for a moment so that the message can get out.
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
  // The scheduled call may outlive the centre, hence the weak pointer. It clears the note only if
  // the text is unchanged, so the note of a guest who left in the meantime keeps its own time.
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
  recordings_.stop(*g);
  g->screenLive = false;
  // Read before the stage is reset below; afterwards it could not tell whether the layout has to
  // be rebuilt.
  const bool wasLive = g->stage().kind == GuestStage::Kind::live;
  g->setStage(GuestStage::backstage());
  g->line->onAir.store(false);
  g->line->talk.store(false);
  if (auto peer = std::exchange(g->peer, nullptr)) {
    if (later) {
      // Kept here, not by the timer, so that ending the connections reaches it too.
      leaving_.append(peer);
      // The weak pointer leaves ownership with leaving_: if the peer was released earlier, the
      // timer does nothing. Locking it keeps the peer alive through close() and its removal from
      // the list.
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
    // With no peer there is nothing to close, so the picture sinks are retired directly.
    if (g->camera) g->camera->retire();
    if (g->screen) g->screen->retire();
  }
  AudioCenter& audio = *audio_;
  audio.removeGuest(g->slot);
  // The guest leaves the list before the layout, private talk and return pictures are updated, so
  // those steps no longer find it there.
  if (guests_.removeOne(g)) emit guestsChanged();
  for (const QString& prefix : kSourcePrefixes) frames_.remove(prefix + QString::number(g->slot));
  if (featured_ == g->id) setFeatured(std::nullopt);
  if (wasLive) applyLayout(true, false);
  staging_.updatePrivateTalk();
  refreshReturns();
  publishValues();
  if (links_.captionsGuestsChanged) links_.captionsGuestsChanged();
  // Deletion waits for the event loop because callers up the stack, such as the loop in tick(),
  // may still hold the pointer.
  g->deleteLater();
}

// --- Start-up and periodic work ----------------------------------------------------

void GuestCenter::useSwitcher(Switcher* switcher) {
  switcher_ = switcher;
  // The QPointer empties itself when the switcher is destroyed, and switcher() then returns null
  // instead of the stale raw pointer.
  switcherAlive_ = switcher;
}

void GuestCenter::attach(Switcher* switcher) {
  useSwitcher(switcher);
  // A second call only exchanges the switcher; the timers and the first room refresh happen once.
  if (timer_) return;
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  connect(timer_, &QTimer::timeout, this, &GuestCenter::tick);
  timer_->start();
  speakerTimer_ = new QTimer(this);
  speakerTimer_->setInterval(200);
  connect(speakerTimer_, &QTimer::timeout, &staging_, &GuestStaging::speakerTick);
  speakerTimer_->start();
  (void)rooms_.refresh();
}

void GuestCenter::tick() {
  // A tick is 500 ms, so the remainders below mean 2 s for 4, 5 s for 10, 30 s for 60 and 60 s for
  // 120.
  ++ticks_;
  const bool live = isLive();
  // Runs only when the live state flips, so the rooms and guests are told once per change and not
  // on each tick.
  if (live != wasLive_) {
    wasLive_ = live;
    for (auto& [room, signal] : signals_)
      signal->send({{QStringLiteral("t"), QStringLiteral("live")}, {QStringLiteral("on"), live}});
    // Going on or off air ends every private talk.
    for (Guest* g : guests_) {
      g->setTalk(false);
      syncTalk(*g);
    }
    staging_.updatePrivateTalk();
    recordings_.sync();
    for (Guest* g : guests_) sendInfo(*g);
  }
  // Comparing with 1 makes the first tick do this, then ticks 61, 121 and so on; with 0 the first
  // signalling sync from here would come 30 s after the start.
  if (ticks_ % 60 == 1) syncSignals();
  if (links_.doorPanelRefresh) links_.doorPanelRefresh();
  if (ticks_ % 10 == 0) door_.expireKnocks();
  if (guests_.isEmpty()) return;
  if (ticks_ % 4 == 0) {
    storeStats();
    controls_.shareAudienceChat();
  }
  if (ticks_ % 120 == 0)
    for (Guest* g : guests_) reportUsage(*g);
  // Iterates over a copy because guestLeft() takes the guest out of guests_ during the loop. The
  // contains() check skips a guest that an earlier round removed.
  const QList<Guest*> present = guests_;
  for (Guest* g : present) {
    if (!guests_.contains(g)) continue;
    staging_.updateCard(*g);
    if (g->lostAt && now() - *g->lostAt > kLostGiveUp) guestLeft(g);
  }
  if (ticks_ % 10 == 0) {
    staging_.watchProgramScene();
    staging_.followBaseScene();
  }
  if (staging_.liveGuests().isEmpty()) return;
  // The host's tile beside live guests: drawn when the name changes, re-stamped
  // every tick so it goes stale once no guest is live.
  const QString name = hostName();
  // The card is replaced only when drawing succeeds. After a failure the old card, if there is
  // one, stays in use and the next tick tries again, since the stored name still differs.
  if (!hostCard_ || hostCard_->first != name)
    if (PixelBufferRef buffer = guestCardBuffer(name)) hostCard_ = std::make_pair(name, buffer);
  if (hostCard_) frames_.put(hostCard_->second, QStringLiteral("guestcard:host"));
}

}  // namespace pellavo
