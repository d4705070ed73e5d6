/*
 * Checks what a guest centre stores and derives without a live connection: settings, the IP hiding
 * error, cleaned names, the on-air values and the link grade. A centre comes from the fixture's
 * makeCenter() and takes its settings from the fixture's defaults, so stored keys are set before
 * that call. The setters write back to the same store. Guests come in through the door's admit(),
 * and the tests then set stage, link or statistics by hand.
 */
#include "guests/tests/GuestFixture.h"

#include "guests/model/GuestText.h"

#include <QSignalSpy>

using namespace pellavo;
using namespace pellavo::test;

namespace {

// Adds nothing to the fixture; gtest wants one fixture class per suite, and this gives these tests
// a suite name of their own.
class GuestModelTest : public GuestFixture {};

}  // namespace

TEST_F(GuestModelTest, SettingsReadTheirDefaultsAndFallBackOnWrongTypes) {
  {
    // The inner scope ends this reference before makeCenter() is called again below.
    GuestCenter& c = makeCenter();
    EXPECT_EQ(c.door().mode(), GuestDoor::Mode::ask);
    EXPECT_FALSE(c.hideIP());
    EXPECT_TRUE(c.sound());
    EXPECT_TRUE(c.shareChat());
    EXPECT_TRUE(c.showNames());
    EXPECT_TRUE(c.captionNames());
    EXPECT_FALSE(c.isolate());
    EXPECT_FALSE(c.layout());
    EXPECT_TRUE(c.highlightSpeaker());
    EXPECT_FALSE(c.rooms().roomID());
  }
  (void)defaults->set(QStringLiteral("guests.door"), QStringLiteral("OPEN"));
  (void)defaults->set(QStringLiteral("guests.sound"), 0);
  (void)defaults->set(QStringLiteral("guests.hideIP"), QStringLiteral("yes"));
  (void)defaults->set(QStringLiteral("guests.layout"), QStringLiteral("mosaic"));
  (void)defaults->set(QStringLiteral("guests.names"), false);
  (void)defaults->set(QStringLiteral("guests.room"), QStringLiteral("oda-9"));
  GuestCenter& c = makeCenter();
  // Stored words must match exactly: "OPEN" is not "open", so the door falls back to ask. In the
  // same way the number 0 does not count as false for the sound, nor "yes" as true for hiding.
  EXPECT_EQ(c.door().mode(), GuestDoor::Mode::ask);
  EXPECT_TRUE(c.sound());
  EXPECT_FALSE(c.hideIP());
  EXPECT_FALSE(c.layout());
  EXPECT_FALSE(c.showNames());
  EXPECT_EQ(c.rooms().roomID(), QStringLiteral("oda-9"));

  // Write-backs: the key is written even when the value stays.
  QSignalSpy spy(&c, &GuestCenter::settingsChanged);
  c.door().setMode(GuestDoor::Mode::open);
  EXPECT_EQ(defaults->string(QStringLiteral("guests.door")), QStringLiteral("open"));
  defaults->remove(QStringLiteral("guests.sound"));
  c.setSound(true);
  EXPECT_EQ(defaults->boolean(QStringLiteral("guests.sound")), true);
  // The one signal comes from setMode(), which changed ask to open. setSound(true) put the removed
  // key back but left the value as it was, so it stayed silent.
  EXPECT_EQ(spy.count(), 1);
  c.setLayout(GuestLayout::grid);
  EXPECT_EQ(defaults->string(QStringLiteral("guests.layout")), QStringLiteral("grid"));
  // No layout is stored as a missing key, the same state a first start finds.
  c.setLayout(std::nullopt);
  EXPECT_FALSE(defaults->contains(QStringLiteral("guests.layout")));
  c.rooms().setRoomID(std::nullopt);
  EXPECT_FALSE(defaults->contains(QStringLiteral("guests.room")));
}

TEST_F(GuestModelTest, TheIPHidingErrorClearsOnlyWhenItNoLongerHolds) {
  GuestCenter& c = makeCenter();
  c.setHideIP(true);
  // Hiding is on and no relay is known, so the door refuses the guest and the centre sets the
  // error.
  EXPECT_FALSE(c.door().admit(QStringLiteral("a"), QStringLiteral("oda"), QStringLiteral("A"), {}, {}, {}));
  ASSERT_EQ(c.error(), GuestCenter::ipHidingText());
  c.setHideIP(true);  // still no relay: the error stays
  EXPECT_EQ(c.error(), GuestCenter::ipHidingText());
  c.setHideIP(false);
  EXPECT_FALSE(c.error());
  // With a relay, turning hiding on clears it too.
  c.setHideIP(true);
  (void)c.door().admit(QStringLiteral("a"), QStringLiteral("oda"), QStringLiteral("A"), {}, {}, {});
  // A turn: address among the ICE servers is what makes a relay available.
  c.handleSignal({{"t", "iceServers"}, {"ice", QJsonArray{QJsonObject{{"urls", "turn:127.0.0.1"}}}}}, "oda");
  EXPECT_TRUE(c.relayAvailable());
  // Hiding is already on, yet the setter still checks the error again and drops it now that a
  // relay exists.
  c.setHideIP(true);
  EXPECT_FALSE(c.error());
}

TEST_F(GuestModelTest, GuestTextsAndHandlesAreCleaned) {
  struct Case {
    QString in;
    QString text;
    QString handle;
  };
  const QString sixty(60, QLatin1Char('a'));
  // Texts are trimmed, double braces become single parentheses, a run of control characters
  // becomes one space, and 40 characters are kept. Handles also lose their spaces and leading "@"
  // signs. In the last row 47 characters are cut to "a " and 38 b's; dropping the space leaves a
  // handle of 39.
  const Case cases[] = {
      {QStringLiteral("  {{x}}\n"), QStringLiteral("(x)"), QStringLiteral("(x)")},
      {QStringLiteral(" Ayşe\nYılmaz "), QStringLiteral("Ayşe Yılmaz"), QStringLiteral("AyşeYılmaz")},
      {QStringLiteral("  @@ali veli {{b}}"), QStringLiteral("@@ali veli (b)"), QStringLiteral("aliveli(b)")},
      {sixty, sixty.left(40), sixty.left(40)},
      {QStringLiteral("a\t\x01\x02z"), QStringLiteral("a z"), QStringLiteral("az")},
      // Cut to 40 before the spaces go: the handle may come out shorter.
      {QStringLiteral("a ") + QString(45, QLatin1Char('b')), QStringLiteral("a ") + QString(38, QLatin1Char('b')),
       QStringLiteral("a") + QString(38, QLatin1Char('b'))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanGuestText(c.in), c.text) << c.in.toStdString();
    EXPECT_EQ(cleanGuestHandle(c.in), c.handle) << c.in.toStdString();
  }
  // A JSON value that is not a string gives an empty handle; QString() compares equal to any empty
  // string.
  EXPECT_EQ(cleanGuestHandle(QJsonValue(3)), QString());
}

TEST_F(GuestModelTest, NamesOnAirFollowTheLiveSlots) {
  GuestCenter& c = makeCenter();
  // The order of admission gives the slots: a gets 1, b gets 2 and c gets 3. Only c has an empty
  // handle.
  for (const char* id : {"a", "b", "c"})
    ASSERT_TRUE(c.door().admit(id, "oda", QStringLiteral("Konuk ") + id, id == QByteArray("c") ? "" : "h", {}, {}));
  auto values = c.nameValues();
  EXPECT_EQ(values.value("konuk.sayi").toDouble(), 0);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(values.value(QStringLiteral("konuk.%1.ad").arg(i)).toString(), QString());
  c.guest("c")->setStage(GuestStage::live());
  values = c.nameValues();
  // One count plus a name and a handle for each of four slots: 1 + 4 * 2 = 9, whether or not a
  // slot is live.
  EXPECT_EQ(values.size(), 9);
  EXPECT_EQ(values.value("konuk.sayi").toDouble(), 1);
  // The guest keeps slot 3 though nobody else is live; going on air does not renumber.
  EXPECT_EQ(values.value("konuk.3.ad").toString(), QStringLiteral("Konuk c"));
  EXPECT_EQ(values.value("konuk.3.kullanici").toString(), QString());  // no lone "@"
  EXPECT_EQ(values.value("konuk.1.ad").toString(), QString());         // backstage
  c.guest("a")->setStage(GuestStage::live());
  EXPECT_EQ(c.nameValues().value("konuk.1.kullanici").toString(), QStringLiteral("@h"));
  EXPECT_EQ(c.speakerName(1), QStringLiteral("Konuk a"));
  // Three guests were admitted, so slot 4 has no name to give.
  EXPECT_FALSE(c.speakerName(4));
}

TEST_F(GuestModelTest, HostNameAndQuality) {
  GuestCenter& c = makeCenter();
  EXPECT_EQ(c.hostName(), QStringLiteral("Pellavo"));
  EXPECT_EQ(c.speakerName(0), QStringLiteral("Pellavo"));
  // Replaced after the centre was made and still used, so the names are asked for when needed. The
  // empty first name is skipped.
  c.services().accountNames = [] { return QStringList{QString(), QStringLiteral("Kanal")}; };
  EXPECT_EQ(c.hostName(), QStringLiteral("Kanal"));

  ASSERT_TRUE(c.door().admit("a", "oda", "A", {}, {}, {}));
  Guest& g = *c.guest("a");
  const auto stats = [](std::optional<double> rtt, double loss) {
    GuestLinkStats s;
    s.rtt = rtt;
    s.lossIn = loss;
    return s;
  };
  struct Case {
    Guest::Link link;
    std::optional<GuestLinkStats> stats;
    Guest::Quality grade;
  };
  // An unstable link is poor even without statistics, and a connected one without them is good.
  // The limit for fair loss lies between 0.02 and 0.06, the one for a poor round trip between 0.2
  // and 0.36.
  const Case cases[] = {
      {Guest::Link::unstable, std::nullopt, Guest::Quality::poor},
      {Guest::Link::connected, std::nullopt, Guest::Quality::good},
      {Guest::Link::connected, stats(std::nullopt, 0.06), Guest::Quality::fair},
      {Guest::Link::connected, stats(std::nullopt, 0.02), Guest::Quality::good},
      {Guest::Link::connected, stats(0.36, 0), Guest::Quality::poor},
      {Guest::Link::connected, stats(0.2, 0), Guest::Quality::fair},
  };
  for (const Case& k : cases) {
    g.setLink(k.link);
    // Set for every row, std::nullopt included, so no figures carry over from the row before.
    g.setStats(k.stats);
    EXPECT_EQ(g.quality(), k.grade);
  }
}
