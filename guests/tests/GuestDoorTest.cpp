#include "guests/tests/GuestFixture.h"

#include "audio/engine/AudioChannel.h"
#include "guests/model/GuestCard.h"
#include "guests/peer/GuestReturn.h"
#include "support/Localized.h"

#include <array>
#include <cstdlib>

#include <QBuffer>
#include <QImage>

using namespace pellavo;
using namespace pellavo::test;

namespace {

class GuestDoorTest : public GuestFixture {
 protected:
  GuestServices counting() {
    GuestServices links;
    links.playSound = [this](const QString& name) { sounds.append(name); };
    links.liveValues = [this] { ++published; };
    return links;
  }
  // The media type reads image/x whatever the format, so a JPEG, GIF or PNG made here can be told
  // apart by its bytes but not by its label.
  static QString dataURL(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QStringLiteral("data:image/x;base64,") + QString::fromLatin1(buffer.data().toBase64());
  }
  QStringList sounds;
  int published = 0;
};

}  // namespace

TEST_F(GuestDoorTest, KnocksArriveOnceUpToTwelveWithOneSoundInFourSeconds) {
  const QString room = onlineRoom(counting());
  GuestCenter& c = *center;
  LogCapture log;
  // The outer spaces go, each double brace becomes one parenthesis and the line break becomes a
  // space, giving "(Ayşe) Y"; the control character after Linux is gone from the logged line.
  service.knock(room, "g1", "  {{Ayşe}}\nY ", "Linux\x01", "Firefox");
  // The same id knocks again under a plainer name: no second entry appears, and the first name
  // stays.
  service.knock(room, "g1", "Ayşe");
  service.knock(room, "g2", "");
  ASSERT_TRUE(waitUntil([&] { return c.door().knocks().size() == 2; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(c.door().knocks().size(), 2);
  EXPECT_EQ(c.door().knocks()[0].name, QStringLiteral("(Ayşe) Y"));
  EXPECT_EQ(c.door().knocks()[1].name, localized("Konuk"));
  EXPECT_TRUE(log.contains(QStringLiteral("[konuk] kapıda biri var (Linux, Firefox)")));
  EXPECT_FALSE(log.contains(QStringLiteral("Ayşe")));
  EXPECT_EQ(sounds, QStringList{QStringLiteral("Glass")});
  clock.advance(4.5);
  // Ids g3 to g14 are twelve new guests on top of the two waiting, fourteen in all, and the list
  // stops at kMaxKnocks. The whole burst shares one sound, which brings the total to two.
  for (int i = 3; i <= 14; ++i) service.knock(room, QStringLiteral("g%1").arg(i), "K");
  ASSERT_TRUE(waitUntil([&] { return c.door().knocks().size() == GuestDoor::kMaxKnocks; }));
  // Sent after the whole burst, so a count of one below the cap also shows that the knocks beyond
  // it were not kept in reserve to fill the freed place.
  service.send(room, {{"t", "gone"}, {"from", "g1"}, {"final", true}});
  ASSERT_TRUE(waitUntil([&] { return c.door().knocks().size() == GuestDoor::kMaxKnocks - 1; }));
  EXPECT_EQ(sounds.size(), 2);
}

TEST_F(GuestDoorTest, AnOpenDoorAdmitsAtOnceUntilTheStageIsFull) {
  const QString room = onlineRoom(counting());
  GuestCenter& c = *center;
  c.door().setMode(GuestDoor::Mode::open);
  LogCapture log;
  for (int i = 1; i <= 5; ++i) service.knock(room, QStringLiteral("g%1").arg(i), QStringLiteral("K%1").arg(i));
  ASSERT_TRUE(waitUntil([&] { return c.guests().size() == 4 && c.door().knocks().size() == 1; }));
  EXPECT_TRUE(log.contains(QStringLiteral("[konuk] içeri alındı (yer 1)")));
  EXPECT_TRUE(log.contains(QStringLiteral("[konuk] içeri alındı (yer 4)")));
  EXPECT_EQ(sounds.size(), 1);  // only the fifth waits
  for (int slot = 1; slot <= 4; ++slot) {
    AudioChannel* ch = audio.channel(QStringLiteral("guest:%1").arg(slot));
    ASSERT_TRUE(ch);
    EXPECT_FALSE(ch->settings().muted);
    EXPECT_EQ(c.channel(*c.guests()[slot - 1]), ch);
  }
  ASSERT_TRUE(waitUntil([&] { return service.receivedOf("admit").size() == 4; }));
  EXPECT_EQ(service.receivedOf("admit")[0], (QJsonObject{{"t", "admit"}, {"to", "g1"}, {"relay", false}}));

  // Hiding the IP without a relay: listed, with the error, without the refusal line.
  c.setHideIP(true);
  service.knock(room, "g9", "K9");
  ASSERT_TRUE(waitUntil([&] { return c.door().knocks().size() == 2; }));
  // A guest leaves so that a place is free when g10 knocks. With the stage still full, g10 would
  // wait for that reason alone, and its staying on the list would say nothing about the IP
  // setting.
  c.kick(c.guests()[0], false);
  service.knock(room, "g10", "K10");
  ASSERT_TRUE(waitUntil([&] { return c.door().knocks().size() == 3; }));
  EXPECT_EQ(c.error(), GuestCenter::ipHidingText());
  EXPECT_FALSE(log.contains(QStringLiteral("[konuk] alınmadı")));
}

TEST_F(GuestDoorTest, SlotsAreRememberedForReturningGuests) {
  GuestCenter& c = makeCenter();
  const auto admit = [&](const char* id) {
    EXPECT_TRUE(c.door().admit(id, "oda", id, {}, {}, {}));
    return c.guest(id)->slot;
  };
  EXPECT_EQ(admit("A"), 1);
  EXPECT_EQ(admit("B"), 2);
  EXPECT_EQ(admit("C"), 3);
  c.removeGuest(c.guest("B"), false);
  // Slot 2 is empty but still remembered for B, so D goes to 4.
  EXPECT_EQ(admit("D"), 4);
  c.removeGuest(c.guest("D"), false);
  EXPECT_EQ(admit("B"), 2);  // back while 2 is free
  c.removeGuest(c.guest("B"), false);
  EXPECT_EQ(admit("D"), 4);
  EXPECT_EQ(admit("E"), 2);  // nothing unreserved is left: B's slot goes to E
  c.removeGuest(c.guest("E"), false);
  EXPECT_EQ(admit("B"), 2);  // B's memory was dropped, and 2 is the lowest free
  EXPECT_FALSE(c.door().admit("F", "oda", "F", {}, {}, {}));  // four guests
  EXPECT_FALSE(c.door().admit("A", "oda", "A", {}, {}, {}));
}

TEST_F(GuestDoorTest, SnapshotsAreCheckedBeforeTheyAreDecoded) {
  GuestCenter& c = makeCenter();
  c.door().knock("oda", "g", {{"name", "G"}});
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::red);
  QImage large(2000, 1000, QImage::Format_RGB32);
  large.fill(Qt::blue);
  struct Case {
    const char* label;
    QJsonValue img;
    QJsonValue level;
    double shownLevel;
    bool kept;
  };
  // The GIF and the PNG hold the same 64 by 48 picture, so format, not size, decides between them;
  // the JPEG is 2000 by 1000. The case that keeps its picture comes last, because a stored picture
  // could still be on the knock when a later case expects none.
  const Case cases[] = {
      {"large jpeg", dataURL(large, "JPEG"), 0.3, 0.3, false},
      {"gif", dataURL(small, "GIF"), 1.7, 1.0, false},
      {"not base64", QStringLiteral("data:image/png;base64,@@@"), QJsonValue(), 0, false},
      {"no comma", QStringLiteral("abc"), QStringLiteral("x"), 0, false},
      {"png", dataURL(small, "PNG"), 0.5, 0.5, true},
  };
  for (const Case& k : cases) {
    QJsonObject m{{"t", "snap"}, {"from", "g"}, {"img", k.img}};
    // A default QJsonValue is null, not undefined, so the "not base64" case does send a level. It
    // reads back as 0, which also shows that the 1.0 of the case before does not linger.
    if (!k.level.isUndefined()) m.insert("level", k.level);
    c.handleSignal(m, "oda");
    EXPECT_DOUBLE_EQ(c.door().knocks()[0].level, k.shownLevel) << k.label;
    if (k.kept) {
      ASSERT_TRUE(waitUntil([&] { return c.door().knocks()[0].image.has_value(); })) << k.label;
      EXPECT_EQ(c.door().knocks()[0].image->size(), QSize(64, 48));
    } else {
      QCoreApplication::processEvents();
      EXPECT_FALSE(c.door().knocks()[0].image) << k.label;
    }
  }
}

TEST_F(GuestDoorTest, RemovalTearsDownInItsOrder) {
  const QString room = onlineRoom(counting());
  GuestCenter& c = *center;
  ASSERT_TRUE(c.door().admit("a", room, "A", {}, {}, {}));
  Guest* g = c.guest("a");
  g->setStage(GuestStage::live());
  c.setFeatured(QStringLiteral("a"));
  auto buffer = PixelBuffer::make(8, 8, PixelFormat::bgra);
  for (const char* source : {"guestpv:1", "guest:1", "guestscreenpv:1", "screen:guest1"})
    frames.put(buffer, QString::fromLatin1(source));
  c.kick(g, true);
  EXPECT_TRUE(c.guests().isEmpty());
  EXPECT_FALSE(audio.channel(QStringLiteral("guest:1")));
  for (const char* source : {"guestpv:1", "guest:1", "guestscreenpv:1", "screen:guest1"})
    EXPECT_FALSE(frames.latest(QString::fromLatin1(source))) << source;
  EXPECT_FALSE(c.featured());
  // Counts from the start of the test: being admitted, going live, being featured and being kicked
  // add up to a single call of liveValues.
  EXPECT_EQ(published, 1);
  ASSERT_TRUE(waitUntil([&] { return service.receivedOf("kick").size() == 1; }));
  EXPECT_EQ(service.receivedOf("kick")[0], (QJsonObject{{"t", "kick"}, {"to", "a"}, {"block", true}}));
  // The room keeps its connection; turning away a knock sends a refusal.
  c.door().knock(room, "k", {});
  c.door().turnAway(c.door().knocks()[0], false);
  EXPECT_TRUE(c.door().knocks().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return service.receivedOf("reject").size() == 1; }));
}

TEST_F(GuestDoorTest, TheTickSyncsPrunesAndGivesUpLostGuests) {
  storeLogin();
  makeAccount();
  GuestCenter& c = makeCenter();
  service.rooms.append(QJsonObject{{"id", "oda-1"}, {"code", "k"}, {"url", "u"}, {"title", "T"}, {"host", "D"}});
  finish(c.rooms().refresh());
  c.rooms().setRoomID(QStringLiteral("oda-1"));
  EXPECT_FALSE(c.signalsByRoom().count(QStringLiteral("oda-1")));
  c.tick();  // tick 1 syncs
  EXPECT_TRUE(c.signalsByRoom().count(QStringLiteral("oda-1")));
  c.door().knock("oda-1", "old", {});
  // The knock is 1740 seconds old after this and survives the next nine ticks; 61 seconds more
  // make 1801, and it is gone within ten ticks.
  clock.advance(29 * 60);
  for (int i = 2; i <= 10; ++i) c.tick();
  EXPECT_EQ(c.door().knocks().size(), 1);
  clock.advance(61);
  for (int i = 11; i <= 20; ++i) c.tick();
  EXPECT_TRUE(c.door().knocks().isEmpty());
  ASSERT_TRUE(c.door().admit("a", "oda-1", "A", {}, {}, {}));
  c.guest("a")->lostAt = clock.now();
  // At exactly 120 seconds the guest stays; one second more and the next tick removes it, so the
  // limit itself still counts as time to return.
  clock.advance(120);
  c.tick();
  EXPECT_EQ(c.guests().size(), 1);
  clock.advance(1);
  c.tick();
  EXPECT_TRUE(c.guests().isEmpty());
}

TEST_F(GuestDoorTest, WelcomeAdmitsListsAndKeepsRelay) {
  GuestCenter& c = makeCenter();
  const QJsonArray turn{QJsonObject{{"urls", QJsonArray{"turn:127.0.0.1:3478"}}}};
  // A TURN server in the list is not enough while the message says relay false; the second welcome
  // leaves the field out, and the same server then counts as a relay.
  c.handleSignal({{"t", "welcome"}, {"ice", turn}, {"relay", false}}, "oda");
  EXPECT_FALSE(c.relayAvailable());
  c.handleSignal({{"t", "welcome"},
                  {"ice", turn},
                  {"guests", QJsonArray{QJsonObject{{"id", "a"}, {"admitted", true}, {"name", "  {{x}}\n"}},
                                        QJsonObject{{"id", "b"}}, QJsonObject{{"admitted", true}}}}},
                 "oda");
  EXPECT_TRUE(c.relayAvailable());
  // Guest a was marked admitted and takes a place, b without the mark goes to the door, and the
  // third entry is skipped for want of an id.
  ASSERT_EQ(c.guests().size(), 1);
  EXPECT_EQ(c.guests()[0]->name(), QStringLiteral("(x)"));
  ASSERT_EQ(c.door().knocks().size(), 1);
  EXPECT_EQ(c.door().knocks()[0].id, QStringLiteral("b"));
  c.handleSignal({{"t", "iceServers"}, {"ice", QJsonArray{}}}, "oda");
  EXPECT_TRUE(c.relayAvailable());
  // Candidates wait for the peer; "sdp" answers are not read; unknown kinds do nothing.
  c.handleSignal({{"t", "ice"}, {"from", "a"}, {"candidate", QJsonObject{{"candidate", "c1"}, {"sdpMLineIndex", "x"}}}},
                 "oda");
  ASSERT_EQ(c.guests()[0]->candidates.size(), 1);
  EXPECT_EQ(c.guests()[0]->candidates[0].line, 0);
  c.handleSignal({{"t", "sdp"}, {"from", "a"}, {"type", "answer"}, {"sdp", "v=0"}}, "oda");
  c.handleSignal({{"t", 7}, {"from", "a"}}, "oda");
  EXPECT_FALSE(c.guests()[0]->peer);
  c.handleSignal({{"t", "sdp"}, {"from", "a"}, {"type", "offer"}, {"sdp", "v=0"}}, "oda");
  EXPECT_TRUE(c.guests()[0]->peer);  // the offer made the guest's connection
  EXPECT_TRUE(c.guests()[0]->candidates.isEmpty());  // the waiting candidate went to it
  c.handleSignal({{"t", "gone"}, {"from", "a"}}, "oda");
  EXPECT_EQ(c.guests().size(), 1);
  c.handleSignal({{"t", "gone"}, {"from", "a"}, {"final", true}}, "oda");
  EXPECT_TRUE(c.guests().isEmpty());
}

TEST_F(GuestDoorTest, EndingTheConnectionsStopsEveryPeerKickedOnesToo) {
  GuestCenter& c = makeCenter();
  for (const char* id : {"a", "b"}) {
    ASSERT_TRUE(c.door().admit(id, "oda", id, {}, {}, {}));
    c.handleSignal({{"t", "sdp"}, {"from", id}, {"type", "offer"}, {"sdp", "v=0"}}, "oda");
    ASSERT_TRUE(c.guest(id)->peer);
  }
  EXPECT_TRUE(returnFeed.running());
  // Weak pointers watch the connections without keeping them alive. They are taken before the
  // kick, because b cannot be looked up by id afterwards.
  const std::weak_ptr<GuestPeer> kicked = c.guest("b")->peer;
  const std::weak_ptr<GuestPeer> staying = c.guest("a")->peer;
  c.kick(c.guest("b"), false);  // its connection closes only after the kick has gone out
  ASSERT_FALSE(kicked.expired());
  // As on quit: nothing of either connection outlives the call.
  c.endConnections();
  EXPECT_TRUE(kicked.expired());
  EXPECT_TRUE(staying.expired());
  EXPECT_FALSE(c.guest("a")->peer);
  EXPECT_FALSE(returnFeed.running());
}

TEST_F(GuestDoorTest, TheHostCardStandsInTheStoreWhileGuestsAreLive) {
  GuestCenter& c = makeCenter();
  QString host = QStringLiteral("ışık");
  c.services().accountNames = [&] { return QStringList{host}; };
  ASSERT_TRUE(c.door().admit("a", "oda", "A", {}, {}, {}));
  c.tick();
  EXPECT_FALSE(frames.latest(QStringLiteral("guestcard:host")));  // nobody live
  c.guest("a")->setStage(GuestStage::live());
  c.tick();
  const auto first = frames.latest(QStringLiteral("guestcard:host"));
  ASSERT_TRUE(first);
  const PixelBuffer& card = *first->buffer;
  ASSERT_EQ(card.width(), 1280);
  // Each pixel is four bytes with blue first, so the bytes are read in reverse to give red, green,
  // blue. Pixel (10, 10) lies ten rows plus 40 bytes into the plane; rows are stepped by
  // bytesPerRow because they may be padded.
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = card.plane(0) + y * card.bytesPerRow(0) + x * 4;
    return std::array<int, 3>{p[2], p[1], p[0]};
  };
  EXPECT_EQ(pixel(10, 10), (std::array<int, 3>{28, 28, 31}));     // the field
  EXPECT_EQ(pixel(640, 360 - 46 - 110), (std::array<int, 3>{56, 56, 61}));  // the circle, above the initial
  if (const char* folder = std::getenv("PELLAVO_TEST_PNG")) guestCard(host, {}, false, 1280, 720)->save(QString::fromUtf8(folder) + "/guest-card.png");
  c.tick();
  // Comparing the buffers, not their pixels, catches a card that was drawn again with the same
  // result.
  EXPECT_EQ(frames.latest(QStringLiteral("guestcard:host"))->buffer, first->buffer);  // drawn once per name
  host = QStringLiteral("Deniz");
  c.tick();
  EXPECT_NE(frames.latest(QStringLiteral("guestcard:host"))->buffer, first->buffer);
}
