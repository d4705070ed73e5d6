// The guests' connections as the guest centre drives them: offers and
// answers, the link state, the data channel both ways, statistics, usage
// reports, the sinks' targets and the return feeds.

#include "guests/model/GuestCenter.h"
#include "guests/model/GuestText.h"
#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestReturn.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/rtc/RtcText.h"
#include "platform/MainThread.h"
#include "engine/frames/FrameStore.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonArray>

namespace pellavo {

namespace {

constexpr int kChoiceLimit = 24;
constexpr int kChoiceIdLimit = 200;

// Joins several lambdas into one object whose call operators overload each other, so std::visit
// picks the lambda by event type and an event type without one does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// The deduction guide lets the lambdas' types be worked out from the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Reads a device list from the guest's page. Anything but an array gives an empty list, and
// entries without a text id are skipped. The limit counts entries looked at, not kept: of 30
// entries with 4 unusable among the first 24, 20 remain.
QList<GuestDeviceChoice> readChoices(const QJsonValue& value) {
  QList<GuestDeviceChoice> list;
  if (!value.isArray()) return list;
  const QJsonArray array = value.toArray();
  for (qsizetype i = 0; i < array.size() && i < kChoiceLimit; ++i) {
    const QJsonValue entry = array[i];
    if (!entry.isObject()) continue;
    const QJsonObject o = entry.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString()) continue;
    list.append({id.toString().left(kChoiceIdLimit), cleanGuestText(o.value(QLatin1String("label")))});
  }
  return list;
}

}  // namespace

// Without servers in ice_, the connection gets the single STUN server from the settings.
QList<GuestIceServer> GuestCenter::peerIce() const {
  if (!ice_.isEmpty()) return ice_;
  const QString stun = readSetting(defaults_, keys::guestsStun);
  return {GuestIceServer{{stun}, std::nullopt, std::nullopt}};
}

// The fingerprint tells a new connection from a running one: an offer with the same fingerprint
// goes to the existing peer, a different one replaces the peer first.
void GuestCenter::acceptOffer(Guest& g, const QString& sdp) {
  const QString fingerprint = rtc::fingerprintLine(sdp);
  if (g.peer && g.fingerprint != fingerprint) {
    // The browser started over: the old connection goes, the sinks stay.
    g.peer->close(true);
    g.peer.reset();
  }
  if (!g.peer) {
    // With IP hiding on, a connection needs the relay; without one no peer is made and the offer
    // is dropped.
    if (hideIP_ && !relayAvailable_) {
      setError(ipHidingText());
      logLine("[konuk] bağlantı kurulmadı: IP gizleme açık ama aktarma sunucusu yok");
      return;
    }
    // The callback keeps only the id and a guarded pointer, because the event is handled later on
    // the main thread, when the guest or the centre may be gone.
    QPointer<GuestCenter> self(this);
    const QString id = g.id;
    g.peer = GuestPeer::make(g.line, g.camera, g.screen, [self, id](const GuestPeerEvent& event) {
      onMain([self, id, event] {
        if (self) self->handlePeerEvent(id, event);
      });
    });
    g.peer->start(peerIce(), hideIP_);
    g.fingerprint = fingerprint;
    // Candidates that arrived before there was a peer were kept on the guest. The exchange empties
    // that list, so a later peer does not get them again.
    for (const GuestCandidate& c : std::exchange(g.candidates, {}))
      if (!c.sdp.isEmpty()) g.peer->addCandidate(c);
    // The new connection counts its bytes from zero, so the mark for reportUsage starts there too.
    g.counted = {0, 0, now()};
    refreshReturns();
  }
  g.peer->setOffer(sdp);
}

void GuestCenter::handlePeerEvent(const QString& id, const GuestPeerEvent& event) {
  Guest* g = guest(id);
  if (!g) return;  // removed: late events of its closed peer too
  std::visit(Overloaded{
                 [&](const guestpeer::Local& e) {
                   sendTo(g->room, {{QStringLiteral("t"), QStringLiteral("sdp")}, {QStringLiteral("to"), id},
                                    {QStringLiteral("type"), e.type}, {QStringLiteral("sdp"), e.sdp}});
                 },
                 [&](const guestpeer::Candidate& e) {
                   sendTo(g->room, {{QStringLiteral("t"), QStringLiteral("ice")}, {QStringLiteral("to"), id},
                                    {QStringLiteral("candidate"), e.candidate.toJson()}});
                 },
                 [&](const guestpeer::StateChange& e) { linkReport(*g, e.state); },
                 [&](const guestpeer::Data& e) { handleMessage(*g, e.m); },
                 [&](const guestpeer::Failed& e) { logLine(QStringLiteral("[konuk] bağlantı kurulamadı: ") + e.text); },
                 [&](const guestpeer::ChannelOpen&) {
                   // The page's first state: whatever was sent before the channel opened is lost.
                   sendInfo(*g);
                   sendStage(*g);
                   if (g->peer)
                     g->peer->send({{QStringLiteral("t"), QStringLiteral("muted")}, {QStringLiteral("on"), g->muted()}});
                   syncTalk(*g);
                 },
             },
             event);
}

// Maps the peer's states to the guest's link. The previous link decides what is accepted and what
// is logged, so it is read before anything is set.
void GuestCenter::linkReport(Guest& g, GuestPeer::State state) {
  using L = Guest::Link;
  const L was = g.link();
  switch (state) {
    case GuestPeer::State::connecting:
      // A connected link ignores this report; only an unstable or lost one goes back to
      // connecting.
      if (was == L::unstable || was == L::lost) g.setLink(L::connecting);
      break;
    case GuestPeer::State::connected:
      g.setLink(L::connected);
      // An unstable link was still connected: only a new connection is logged.
      if (was == L::connecting || was == L::lost) logLine(QStringLiteral("[konuk] bağlandı (yer %1)").arg(g.slot));
      // Clearing the time lets the next loss be noted and logged again.
      g.lostAt.reset();
      sendStage(g);
      break;
    case GuestPeer::State::unstable:
      // A link that is still connecting or already lost does not become unstable.
      if (was == L::connected) g.setLink(L::unstable);
      break;
    case GuestPeer::State::failed:
    case GuestPeer::State::closed:
      g.setLink(L::lost);
      // Failed followed by closed is one loss: the first time stays and the log gets one line.
      if (!g.lostAt) {
        g.lostAt = now();
        logLine(QStringLiteral("[konuk] bağlantı koptu (yer %1)").arg(g.slot));
      }
      break;
  }
}

// Takes in one message from the guest's page. The content is the page's word, so each value is
// checked for its type; a message without a text "t" or with an unknown one has no effect.
void GuestCenter::handleMessage(Guest& g, const QJsonObject& m) {
  const QJsonValue type = m.value(QLatin1String("t"));
  if (!type.isString()) return;
  const QString t = type.toString();
  // A missing or non-boolean value gives nothing, which differs from false: "mic": "yes" leaves
  // micOn as it was.
  const auto flag = [&](const char* key) -> std::optional<bool> {
    const QJsonValue v = m.value(QLatin1String(key));
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
  };
  if (t == QLatin1String("state")) {
    if (const auto mic = flag("mic")) g.micOn = *mic;
    if (const auto cam = flag("cam"); cam && *cam != g.camOn) {
      g.camOn = *cam;
      if (g.camera) g.camera->setHeld(!g.camOn);
    }
    if (const auto screen = flag("screen"); screen && *screen != g.screenOn) {
      g.screenOn = *screen;
      if (!g.screenOn) {
        // Must be cleared before the two calls below: updateTargets and the stage both read it to
        // decide whether the screen is on air.
        g.screenLive = false;
        frames_.remove(QStringLiteral("guestscreenpv:") + QString::number(g.slot));
        updateTargets(g);
        applyLayout(true, false);
      }
    }
    // Unlike the switches above, a missing value here overwrites the old one with "unknown".
    g.headphones = flag("headphones");
    // Without the key the old list stays; a key that holds no array empties it.
    if (m.contains(QLatin1String("mics"))) g.mics = readChoices(m.value(QLatin1String("mics")));
    if (m.contains(QLatin1String("cams"))) g.cams = readChoices(m.value(QLatin1String("cams")));
    if (const QJsonValue v = m.value(QLatin1String("micId")); v.isString()) g.micID = v.toString();
    if (const QJsonValue v = m.value(QLatin1String("camId")); v.isString()) g.camID = v.toString();
    emit g.pageChanged();
  } else if (t == QLatin1String("hand")) {
    const bool on = flag("on").value_or(false);
    // The sound comes only when the hand goes up, not when a raised hand is reported again.
    if (on && !g.hand && sound_ && links_.playSound) links_.playSound(QStringLiteral("Pop"));
    g.hand = on;
    emit g.pageChanged();
  } else if (t == QLatin1String("view")) {
    const QJsonValue mode = m.value(QLatin1String("mode"));
    g.programView = mode.isString() && mode.toString() == QLatin1String("program");
    refreshReturns();
  } else if (t == QLatin1String("devicereply")) {
    controls_.applyDeviceReply(g, m);
  } else if (t == QLatin1String("chat")) {
    controls_.receiveChat(g, m);
  } else if (t == QLatin1String("bye")) {
    // Nothing may use g after this call in case the guest is removed by it.
    guestLeft(&g);
  }
}

// Sends the page its general state. The title comes from the guest's own room, even if it is empty
// there; links_.title is asked only when the room is not in the list.
void GuestCenter::sendInfo(Guest& g) {
  if (!g.peer) return;
  QString title;
  bool found = false;
  for (const GuestRoom& room : rooms_.list())
    if (room.id == g.room) {
      title = room.title;
      found = true;
      break;
    }
  if (!found && links_.title) title = links_.title();
  QJsonArray names;
  for (const Guest* other : guests_) names.append(other->name());
  QJsonObject info{{QStringLiteral("t"), QStringLiteral("info")}, {QStringLiteral("title"), title},
                   {QStringLiteral("host"), hostName()},   {QStringLiteral("live"), isLive()},
                   {QStringLiteral("names"), names}};
  // The key is left out altogether when no start time is known.
  if (links_.startedAt)
    if (const auto started = links_.startedAt()) info.insert(QStringLiteral("startedAt"), started->toString(Qt::ISODate));
  g.peer->send(info);
}

void GuestCenter::sendStage(Guest& g) {
  if (!g.peer) return;
  const GuestStage stage = g.stage();
  QString state = QStringLiteral("backstage");
  if (stage.kind == GuestStage::Kind::live) state = QStringLiteral("live");
  if (stage.kind == GuestStage::Kind::countdown) state = QStringLiteral("countdown");
  g.peer->send({{QStringLiteral("t"), QStringLiteral("stage")}, {QStringLiteral("state"), state},
                {QStringLiteral("n"), stage.kind == GuestStage::Kind::countdown ? stage.seconds : 0}});
}

void GuestCenter::storeStats(const QString& id, const GuestLinkStats& stats) {
  // A guest that has left takes its late statistics with it.
  if (Guest* g = guest(id)) g->setStats(stats);
}

// Call it after a change of stage, talk or air state. A live guest loses private talk. Off air, a
// guest who is not live is on the talk line without asking; on air only with talk switched on. The
// page is told "on" only in that last case.
void GuestCenter::syncTalk(Guest& g) {
  const bool live = g.stage().kind == GuestStage::Kind::live;
  if (live) g.setTalk(false);
  const bool onAir = staging_.onAir();
  g.line->talk.store(!live && (g.talk() || !onAir));
  if (g.peer)
    g.peer->send({{QStringLiteral("t"), QStringLiteral("talk")}, {QStringLiteral("on"), onAir && g.talk() && !live}});
}

// Reports what was added since the last report: with 5000 bytes counted and a total of 5600, it
// sends 600. All of it counts as relayed if the link uses the relay at this moment.
void GuestCenter::reportUsage(Guest& g) {
  if (!g.stats()) return;
  const int64_t total = g.stats()->bytesIn + g.stats()->bytesOut;
  // A total below the mark gives zero instead of a negative amount.
  const int64_t moved = std::max<int64_t>(0, total - g.counted.bytes);
  const double t = now();
  sendTo(g.room, {{QStringLiteral("t"), QStringLiteral("usage")},
                  {QStringLiteral("bytes"), static_cast<qint64>(moved)},
                  {QStringLiteral("relayBytes"), static_cast<qint64>(g.stats()->relay ? moved : 0)},
                  {QStringLiteral("seconds"), static_cast<qint64>(t - g.counted.at)}});
  g.counted = {total, 0, t};
}

void GuestCenter::storeStats() {
  QPointer<GuestCenter> self(this);
  for (Guest* g : guests_) {
    if (!g->peer) continue;
    const QString id = g->id;
    // Held weakly, so a waiting request does not keep a closed connection alive.
    std::weak_ptr<GuestPeer> peer = g->peer;
    g->peer->stats([self, id, peer](GuestPeerStats stats) {
      onMain([self, id, peer, stats] {
        if (!self) return;
        Guest* g = self->guest(id);
        // An answer from a connection that has since been replaced is dropped, or its totals would
        // be taken for the new one's.
        if (g && g->peer == peer.lock()) self->storeStats(id, stats);
      });
    });
  }
}

void GuestCenter::endConnections() {
  // No picture is handed to a connection after this; the feed held them only with the guests.
  returns_.clear();
  // The separate recordings are finished whole before what feeds them goes.
  recordings_.finish();
  for (Guest* g : guests_) {
    // The sinks stop writing into the centre's frame store now.
    if (g->camera) g->camera->retire();
    if (g->screen) g->screen->retire();
    // The last reference: the peer's destructor waits for its queue, pipeline and device.
    if (auto peer = std::exchange(g->peer, nullptr)) peer->close(false);
  }
  for (const std::shared_ptr<GuestPeer>& peer : std::exchange(leaving_, {})) peer->close(false);
}

// Names the frame store entries the sinks write to. The preview is fed in every stage, the on-air
// name only while live: slot 2 live gives "guestpv:2" and "guest:2". It has to run again whenever
// the stage or screenLive changes.
void GuestCenter::updateTargets(Guest& g) {
  const QString slot = QString::number(g.slot);
  const bool live = g.stage().kind == GuestStage::Kind::live;
  if (g.camera) {
    QStringList targets{QStringLiteral("guestpv:") + slot};
    if (live) targets.append(QStringLiteral("guest:") + slot);
    g.camera->setTargets(targets);
  }
  if (g.screen) {
    QStringList targets{QStringLiteral("guestscreenpv:") + slot};
    if (live && g.screenLive) targets.append(QStringLiteral("screen:guest") + slot);
    g.screen->setTargets(targets);
  }
}

// Rebuilds the whole job list for the guests that have a peer. Each gets the host first and then
// the other live guests, never their own picture.
void GuestCenter::refreshReturns() {
  const QString host = hostName();
  GuestReturn::Tile hostTile{QString(), host, QString(), false};
  // Without a source the host's tile stays in the job with its last field false.
  if (const auto source = staging_.hostSource(); source && !source->isEmpty())
    hostTile = {*source, host, host.left(1), true};
  QList<GuestReturn::Job> jobs;
  for (Guest* g : guests_) {
    if (!g->peer) continue;
    GuestReturn::Job job{g->peer, g->programView, {hostTile}};
    for (Guest* other : guests_)
      if (other != g && other->stage().kind == GuestStage::Kind::live)
        job.tiles.append({QStringLiteral("guestpv:") + QString::number(other->slot), other->name(),
                          other->name().left(1), true});
    jobs.append(std::move(job));
  }
  returns_.setJobs(std::move(jobs));
  // Every page gets fresh info as well, since names and the host's details may have changed;
  // sendInfo skips guests without a peer.
  for (Guest* g : guests_) sendInfo(*g);
}

}  // namespace pellavo
