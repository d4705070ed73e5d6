// Which rooms hold a signalling connection, and what the host does with each
// message the service sends on one.

#include "guests/model/GuestCenter.h"
#include "guests/model/GuestText.h"
#include "platforms/account/AccountCenter.h"

namespace pellavo {

namespace {

constexpr double kPastWindow = 21600;   // a planned room stays online 6 h after its start
constexpr double kFutureWindow = 3600;  // and comes online 1 h before it

}  // namespace

// Brings the open connections in line with the rooms that need one: the current room, and planned
// rooms near their start. Repeated calls are harmless, since a room that already has a signal is
// skipped. Signed out, no room is wanted and just those with guests keep theirs.
void GuestCenter::syncSignals() {
  QSet<QString> wanted;
  if (signedIn()) {
    const QDateTime wall = clock_.wallNow();
    for (const GuestRoom& room : rooms_.list()) {
      if (rooms_.roomID() == room.id) {
        wanted.insert(room.id);
        continue;
      }
      if (!room.startsAt || room.startsAt->isEmpty()) continue;
      const auto start = readGuestTime(*room.startsAt);
      if (!start) continue;
      const double d = static_cast<double>(wall.msecsTo(*start)) / 1000.0;
      // d is positive before the start. A start in 30 min (1800) or 5 h ago (-18000) passes; one
      // in 2 h (7200) or 7 h ago (-25200) does not.
      if (std::abs(d) < kPastWindow && d < kFutureWindow) wanted.insert(room.id);
    }
  }
  // A room with a guest in it keeps its connection even after its window has passed.
  QSet<QString> holding;
  for (const Guest* g : guests_) holding.insert(g->room);
  // Collected first, because closeSignal erases from signals_ and would break the iteration.
  QStringList closing;
  for (const auto& [room, signal] : signals_)
    if (!wanted.contains(room) && !holding.contains(room)) closing.append(room);
  for (const QString& room : closing) closeSignal(room);
  for (const QString& room : wanted) {
    if (signals_.count(room)) continue;
    QPointer<GuestCenter> self(this);
    auto* signal = new GuestSignal(
        room, account_, clock_,
        [self, room](const QJsonObject& message) {
          if (self) self->handleSignal(message, room);
        },
        [self, room](bool up) {
          if (self) self->signalState(up, room);
        });
    // Stored before run(), so that signalState finds the signal when it reports the room as up.
    signals_[room] = signal;
    signal->run();
  }
}

void GuestCenter::closeSignal(const QString& room) {
  const auto it = signals_.find(room);
  if (it != signals_.end()) {
    GuestSignal* signal = it->second;
    // Out of the map before close(), which can call back into signalState. Deletion waits for the
    // event loop, so the signal is not destroyed beneath a callback of its own.
    signals_.erase(it);
    signal->close();
    signal->deleteLater();
  }
  QSet<QString> online = online_;
  online.remove(room);
  setOnline(std::move(online));
}

void GuestCenter::signalState(bool up, const QString& room) {
  QSet<QString> online = online_;
  if (!up) {
    online.remove(room);
    setOnline(std::move(online));
    return;
  }
  online.insert(room);
  setOnline(std::move(online));
  // A room that comes up is told at once whether the host is live.
  const auto it = signals_.find(room);
  if (it != signals_.end())
    it->second->send({{QStringLiteral("t"), QStringLiteral("live")}, {QStringLiteral("on"), isLive()}});
}

void GuestCenter::sendTo(const QString& room, const QJsonObject& message) {
  const auto it = signals_.find(room);
  if (it != signals_.end()) it->second->send(message);
}

void GuestCenter::handleSignal(const QJsonObject& message, const QString& room) {
  const auto read = readGuestSignal(message);
  if (!read) return;
  using namespace guestsignal;
  if (const auto* w = std::get_if<Welcome>(&*read)) {
    ice_ = w->ice;
    bool relay = false;
    // An explicit flag from the service wins; without it, one relay server in the list is enough.
    if (w->relay) relay = *w->relay;
    else
      for (const GuestIceServer& s : w->ice) relay = relay || s.relay();
    setRelayAvailable(relay);
    for (const WelcomeEntry& entry : w->guests) {
      if (!entry.admitted) {
        door_.knock(room, entry.id, entry.entry);
        continue;
      }
      // A welcome can name guests who are already here; they stay untouched.
      if (guest(entry.id)) continue;
      const QJsonValue device = entry.entry.value(QLatin1String("device"));
      const QJsonValue browser = entry.entry.value(QLatin1String("browser"));
      const bool admitted =
          door_.admit(entry.id, room, cleanGuestText(entry.entry.value(QLatin1String("name"))),
                      cleanGuestHandle(entry.entry.value(QLatin1String("handle"))),
                      device.isString() ? device.toString() : QString(),
                      browser.isString() ? browser.toString() : QString());
      // If admission fails while addresses are hidden and no relay is available, the guest goes
      // back to the door as a knock.
      if (!admitted && hideIP_ && !relayAvailable_) door_.knock(room, entry.id, entry.entry);
    }
  } else if (const auto* i = std::get_if<IceServers>(&*read)) {
    ice_ = i->ice;
    // A later server list can make the relay available but not take it away.
    if (!relayAvailable_) {
      bool relay = false;
      for (const GuestIceServer& s : i->ice) relay = relay || s.relay();
      setRelayAvailable(relay);
    }
  } else if (const auto* k = std::get_if<Knock>(&*read)) {
    door_.knock(room, k->from, k->message);
  } else if (const auto* s = std::get_if<Snap>(&*read)) {
    door_.applySnap(*s);
  } else if (const auto* o = std::get_if<Sdp>(&*read)) {
    if (Guest* g = guest(o->from)) acceptOffer(*g, o->sdp);
  } else if (const auto* c = std::get_if<Ice>(&*read)) {
    if (Guest* g = guest(c->from)) {
      // Candidates can arrive before the peer exists; they wait on the guest.
      if (g->peer) g->peer->addCandidate(c->candidate);
      else g->candidates.append(c->candidate);
    }
  } else if (const auto* gone = std::get_if<Gone>(&*read)) {
    // The loop must stop after the removal, which changes the list of knocks.
    for (const GuestKnock& k : door_.knocks())
      if (k.id == gone->from) {
        door_.removeKnock(gone->from);
        break;
      }
    // Without the final flag the guest stays, and just a pending knock is withdrawn.
    if (Guest* g = guest(gone->from); g && gone->final) guestLeft(g);
  }
}

}  // namespace pellavo
