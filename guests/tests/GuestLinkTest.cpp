// The guest centre over a guest's connection: the link state its peer's
// events give, the give-up after two minutes, the data channel both ways and
// the usage reports. The peer is a stand-in that records what is sent.

#include "guests/peer/GuestPeer.h"
#include "guests/peer/GuestVideoSink.h"
#include "guests/tests/GuestFixture.h"
#include "support/Localized.h"

#include <QJsonArray>

namespace pellavo::test {
namespace {

// Drives the centre by handing it peer events directly, then reads back the guest, the log and the
// messages sent. admitted() lets a guest in, making a centre first if the test has none, and swaps
// in a recording peer; report() and message() then feed link states and channel messages under the
// guest's id. The centre has applied an event by the time the call returns, so link and field
// checks need no waiting. Time moves through clock.advance(), and giving up on a lost guest also
// needs a tick().
class GuestLinkTest : public GuestFixture {
 protected:
  Guest& admitted(const QString& id = "a") {
    GuestCenter& c = center ? *center : makeCenter();
    // EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns a reference.
    EXPECT_TRUE(c.door().admit(id, "oda", "Ayşe", {}, {}, {}));
    Guest& g = *c.guest(id);
    auto peer = std::shared_ptr<RecordingPeer>(new RecordingPeer);
    g.peer = peer;
    // The test's own reference keeps the recording readable after the centre has removed the
    // guest; the check on closed relies on it.
    peers.insert(id, peer);
    return g;
  }
  void report(Guest& g, GuestPeer::State s) { center->handlePeerEvent(g.id, guestpeer::StateChange{s}); }
  void message(Guest& g, const QJsonObject& m) { center->handlePeerEvent(g.id, guestpeer::Data{m}); }
  QMap<QString, std::shared_ptr<RecordingPeer>> peers;
};

TEST_F(GuestLinkTest, LinkStateTable) {
  using S = GuestPeer::State;
  using L = Guest::Link;
  struct Case {
    L before;
    S report;
    L after;
  };
  // A connecting report restarts an unstable or lost link but does not lower a connected one. An
  // unstable report moves a connected link, while one still connecting or already lost keeps its
  // state. Failed and closed both end in lost.
  const Case cases[] = {
      {L::connecting, S::connecting, L::connecting}, {L::connected, S::connecting, L::connected},
      {L::unstable, S::connecting, L::connecting},   {L::lost, S::connecting, L::connecting},
      {L::connecting, S::connected, L::connected},   {L::unstable, S::connected, L::connected},
      {L::lost, S::connected, L::connected},         {L::connecting, S::unstable, L::connecting},
      {L::connected, S::unstable, L::unstable},      {L::lost, S::unstable, L::lost},
      {L::connecting, S::failed, L::lost},           {L::connected, S::closed, L::lost},
      {L::unstable, S::failed, L::lost},             {L::lost, S::closed, L::lost},
  };
  Guest& g = admitted();
  for (const Case& k : cases) {
    // Forces the starting state, so no row depends on the row before it although all share one
    // guest.
    g.setLink(k.before);
    report(g, k.report);
    EXPECT_EQ(g.link(), k.after) << int(k.before) << " " << int(k.report);
  }
}

TEST_F(GuestLinkTest, OutagesAreLoggedOnceAndGivenUpAfterTwoMinutes) {
  LogCapture log;
  Guest& g = admitted();
  using S = GuestPeer::State;
  report(g, S::connected);
  report(g, S::unstable);
  EXPECT_EQ(g.link(), Guest::Link::unstable);
  report(g, S::connected);
  // Still one line: coming back from unstable is no new connection, while the return from lost
  // below logs a second.
  EXPECT_EQ(log.count("[konuk] bağlandı (yer 1)"), 1);
  report(g, S::failed);
  // Copied before the clock moves, so a closed report five seconds later that overwrote the time
  // would show.
  const double lost = *g.lostAt;
  clock.advance(5);
  report(g, S::closed);
  report(g, S::connecting);
  EXPECT_EQ(*g.lostAt, lost);  // the first report's time; connecting does not end the outage
  EXPECT_EQ(log.count("[konuk] bağlantı koptu (yer 1)"), 1);
  report(g, S::connected);
  EXPECT_EQ(log.count("[konuk] bağlandı (yer 1)"), 2);
  EXPECT_FALSE(g.lostAt);
  // Reconnected stage messages went to the page each time.
  EXPECT_EQ(peers["a"]->kinds().count("stage"), 3);

  // A new outage with its own two minutes: the tick at 119 seconds keeps the guest, the one at 121
  // removes it.
  report(g, S::failed);
  clock.advance(119);
  center->tick();
  ASSERT_EQ(center->guests().size(), 1);
  clock.advance(2);
  center->tick();
  EXPECT_TRUE(center->guests().isEmpty());
  EXPECT_EQ(center->leftNote(), localized("%@ ayrıldı", QStringLiteral("Ayşe")));
  EXPECT_EQ(peers["a"]->closed, QList<bool>{false});
  clock.advance(6);
  EXPECT_TRUE(waitUntil([&] { return !center->leftNote(); }));
  // Late events of the removed guest are ignored.
  center->handlePeerEvent("a", guestpeer::StateChange{S::connected});
}

TEST_F(GuestLinkTest, TheGreetingAndTheDataChannelTable) {
  GuestServices links;
  int pops = 0;
  links.playSound = [&](const QString& name) { pops += name == QLatin1String("Pop"); };
  // The services go in before admitted(), which then reuses this centre and its sound hook.
  makeCenter(std::move(links));
  Guest& g = admitted();
  // Muted before the channel opens: nothing is recorded at this point, and the greeting carries
  // the state instead.
  g.setMuted(true);
  center->handlePeerEvent("a", guestpeer::ChannelOpen{});
  EXPECT_EQ(peers["a"]->kinds(), (QStringList{"info", "stage", "muted", "talk"}));
  EXPECT_EQ(peers["a"]->sent[0].value("names").toArray(), QJsonArray{"Ayşe"});
  EXPECT_FALSE(peers["a"]->sent[0].contains("startedAt"));  // no broadcast yet
  EXPECT_EQ(peers["a"]->sent[2].value("on").toBool(), true);

  // "state", field by field.
  QJsonArray mics;
  for (int i = 0; i < 30; ++i) mics.append(QJsonObject{{"id", QStringLiteral("m%1").arg(i)}, {"label", "Mik\nrofon"}});
  mics[1] = QJsonObject{{"label", "no id"}};
  message(g, {{"t", "state"}, {"cam", false}, {"headphones", true}, {"mics", mics}, {"micId", "m0"}});
  EXPECT_FALSE(g.camOn);
  // A held sink drops the pictures delivered to it, so turning the camera off also stops its
  // targets being written.
  EXPECT_TRUE(g.camera->held());
  EXPECT_EQ(g.headphones, true);
  ASSERT_EQ(g.mics.size(), 23);  // the first 24 read, one without an id skipped
  EXPECT_EQ(g.mics[0].label, QStringLiteral("Mik rofon"));
  EXPECT_EQ(g.micID, QStringLiteral("m0"));
  message(g, {{"t", "state"}, {"cam", true}});
  EXPECT_FALSE(g.camera->held());
  EXPECT_FALSE(g.headphones);  // not restated: not reported
  EXPECT_EQ(g.mics.size(), 23);  // kept when the key is missing
  // "hand": one sound per raise.
  message(g, {{"t", "hand"}, {"on", true}});
  message(g, {{"t", "hand"}, {"on", true}});
  EXPECT_EQ(pops, 1);
  // Without an "on" key the hand counts as lowered.
  message(g, {{"t", "hand"}});
  EXPECT_FALSE(g.hand);
  // "view" and unknown kinds.
  message(g, {{"t", "view"}, {"mode", "program"}});
  EXPECT_TRUE(g.programView);
  message(g, {{"t", "view"}, {"mode", "tiles"}});
  EXPECT_FALSE(g.programView);
  // An unknown kind and a kind that is not a string must both pass without effect; the guest is
  // still there for the bye.
  message(g, {{"t", "dance"}});
  message(g, {{"t", 5}});
  // "bye" leaves.
  message(g, {{"t", "bye"}});
  // The guest is gone from the centre here, so the check asks the centre and no longer touches g.
  EXPECT_TRUE(center->guests().isEmpty());
}

TEST_F(GuestLinkTest, UsageReports) {
  const QString room = onlineRoom();
  ASSERT_TRUE(center->door().admit("a", room, "A", {}, {}, {}));
  Guest& g = *center->guest("a");
  ASSERT_TRUE(waitUntil([&] { return service.receivedOf("admit").size() == 1; }));
  clock.advance(15);
  center->reportUsage(g);  // no statistics yet: nothing, counters kept
  GuestPeerStats s;
  s.bytesIn = 4000;
  s.bytesOut = 6000;
  g.setStats(s);
  // 4000 in and 6000 out make 10000 bytes. The seconds are still 15, since the call without
  // statistics did not restart the count.
  center->reportUsage(g);
  s.bytesIn = 1000;  // a restarted connection counts from less
  s.relay = true;
  g.setStats(s);
  clock.advance(3);
  // 1000 + 6000 = 7000 is less than the 10000 counted before, so the report says 0 bytes, not a
  // negative number, and later bytes count from 7000.
  center->reportUsage(g);
  s.bytesIn = 3000;
  g.setStats(s);
  clock.advance(1);
  // Removal sends the last report itself: 9000 - 7000 = 2000 bytes over one second, all of them
  // relayed because relay is set.
  center->removeGuest(&g, false);
  ASSERT_TRUE(waitUntil([&] { return service.receivedOf("usage").size() == 3; }));
  const auto usage = service.receivedOf("usage");
  EXPECT_EQ(usage[0], (QJsonObject{{"t", "usage"}, {"bytes", 10000}, {"relayBytes", 0}, {"seconds", 15}}));
  EXPECT_EQ(usage[1], (QJsonObject{{"t", "usage"}, {"bytes", 0}, {"relayBytes", 0}, {"seconds", 3}}));
  EXPECT_EQ(usage[2], (QJsonObject{{"t", "usage"}, {"bytes", 2000}, {"relayBytes", 2000}, {"seconds", 1}}));
}

}  // namespace
}  // namespace pellavo::test
