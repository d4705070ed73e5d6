/*
 * Drives a seeded crowd of pretend viewers and checks who speaks, on which platform, what they say
 * or pay, and how long the pauses are. A plan is parsed from JSON with its values limited, then
 * given to the simulator together with a random generator, and next and nextDelay draw from it.
 * The seeds are fixed, so the statistical checks see the same draws on each run. The kit language
 * is shared state, and the parsing test sets it back to Turkish.
 */
#include "kits/interactions/InteractionSimulator.h"
#include "support/KitLanguage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::interaction {
namespace {

// Malformed JSON does not fail here; it comes out as an empty object, so a typing mistake shows up
// only in the values checked later.
SimulatorPlan plan(const char* json) { return SimulatorPlan::parse(QJsonDocument::fromJson(QByteArray(json)).object()); }

TEST(SeededRandom, StatesAndSequences) {
  EXPECT_EQ(SeededRandom(0).state, 1u);
  EXPECT_EQ(SeededRandom(1).state, 0x9E3779B97F4A7C15ull);
  // Both generators must be advanced by the same calls in the same order to stay equal. next may
  // return 0 but never 1.
  SeededRandom a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(a.nextBits(), b.nextBits());
    const double u = a.next();
    EXPECT_EQ(u, b.next());
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
  }
}

TEST(SimulatorPlan, Parsing) {
  const SimulatorPlan none = SimulatorPlan::parse(std::nullopt);
  EXPECT_EQ(none, SimulatorPlan{});
  // Numbers out of range move to the nearest limit: rate 0.5 to 20, viewers 5 to 200, support at
  // most 0.5. A value of the wrong kind, such as the text "5" or 12.5 viewers, gets the default
  // instead.
  EXPECT_EQ(plan(R"({"rate": 0.1})").rate, 0.5);
  EXPECT_EQ(plan(R"({"rate": 100})").rate, 20);
  EXPECT_EQ(plan(R"({"rate": "5"})").rate, 3);
  EXPECT_EQ(plan(R"({"viewers": 1})").viewers, 5);
  EXPECT_EQ(plan(R"({"viewers": 1000})").viewers, 200);
  EXPECT_EQ(plan(R"({"viewers": 12.5})").viewers, 30);
  EXPECT_EQ(plan(R"({"support": 0.9})").support, 0.5);
  QJsonArray lines;
  // Builds 26 entries: one text of 100 characters, the numbers 1 to 24 and an empty text. Numbers
  // become text, long lines are cut to 80 and the list to 20.
  for (int i = 0; i < 25; ++i) lines.append(i == 0 ? QJsonValue(QString(100, 'x')) : QJsonValue(i));
  lines.append("");
  const SimulatorPlan cut = SimulatorPlan::parse(QJsonObject{{"say", lines}, {"join", QString(50, 'j')}});
  EXPECT_EQ(cut.say.size(), 20);
  EXPECT_EQ(cut.say[0].size(), 80);
  EXPECT_EQ(cut.say[1], QStringLiteral("1"));
  EXPECT_EQ(cut.join->size(), 40);
  setKitLanguage(QStringLiteral("en"));
  // Lines can be given per language. The current one is preferred, Turkish is the fallback, and
  // other languages are not used.
  EXPECT_EQ(plan(R"({"say": {"tr": ["evet"], "en": ["yes"]}})").say, QStringList{"yes"});
  EXPECT_EQ(plan(R"({"say": {"tr": ["evet"]}})").say, QStringList{"evet"});
  EXPECT_TRUE(plan(R"({"say": {"de": ["ja"]}})").say.isEmpty());
  setKitLanguage(QStringLiteral("tr"));
}

TEST(InteractionSimulator, ViewersNamesAndPlatforms) {
  // With no support events each draw is a message. 3000 draws are 25 per viewer on average, enough
  // for all 120 to turn up.
  InteractionSimulator sim(SeededRandom(7), plan(R"({"viewers": 120, "support": 0})"));
  QSet<int> seen;
  for (int i = 0; i < 3000; ++i) {
    const ViewerEvent e = sim.next({});
    // The viewer's number follows a prefix of four characters in the user id.
    const int v = e.userID.mid(4).toInt();
    seen.insert(v);
    ASSERT_LT(v, 120);
    // Fifty handles serve all viewers, so later rounds add a number: viewer 57 has handle 7
    // followed by "1", and viewer 119 has handle 19 followed by "2".
    const QString handle = InteractionSimulator::handles()[v % 50];
    EXPECT_EQ(e.name, v < 50 ? handle : handle + QString::number(v / 50));
    EXPECT_EQ(e.platform, (QStringList{"youtube", "twitch", "kick"})[v % 3]);
    EXPECT_EQ(e.kind, ViewerEvent::Kind::message);
    EXPECT_FALSE(e.avatar);
  }
  EXPECT_EQ(seen.size(), 120);
  EXPECT_EQ(InteractionSimulator::handles().size(), 50);
  EXPECT_EQ(sim.serial, 3000);
}

TEST(InteractionSimulator, SupportsJoinsAndPublishedLines) {
  InteractionSimulator half(SeededRandom(3), plan(R"({"support": 0.5, "join": "!katıl"})"));
  int supports = 0;
  QSet<QString> joined;
  for (int i = 0; i < 2000; ++i) {
    const ViewerEvent e = half.next({});
    if (e.kind == ViewerEvent::Kind::support) {
      ++supports;
      if (e.platform == "twitch") {
        EXPECT_TRUE(e.label->endsWith(" Bits"));
      }
      if (e.platform == "youtube") {
        EXPECT_TRUE(e.label->startsWith("$"));
      }
      // The label must agree with the points: 100 points are one dollar, while one point is one
      // Bit.
      if (e.platform == "youtube" && e.points == 1000) {
        EXPECT_EQ(*e.label, QStringLiteral("$10.00"));
      }
      if (e.platform == "twitch" && e.points == 1000) {
        EXPECT_EQ(*e.label, QStringLiteral("1000 Bits"));
      }
    } else if (e.text == QStringLiteral("!katıl")) {
      EXPECT_FALSE(joined.contains(e.userID)) << "joined twice";
      joined.insert(e.userID);
    }
  }
  // Half of 2000 events is 1000, and 120 is more than five standard deviations (about 22 each).
  // All 30 viewers of the default plan have joined, each once.
  EXPECT_NEAR(supports, 1000, 120);
  EXPECT_EQ(joined.size(), 30);

  // A line starting with @ says a value the script published: "@lider" is looked up under the key
  // "_lider".
  InteractionSimulator published(SeededRandom(5), plan(R"({"say": ["@lider"], "support": 0})"));
  bool sawValue = false;
  for (int i = 0; i < 50; ++i) sawValue = sawValue || published.next({{"_lider", "evet"}}).text == "evet";
  EXPECT_TRUE(sawValue);
  // With nothing published under that name, the simulator uses its built-in lines and does not say
  // the raw "@lider".
  InteractionSimulator missing(SeededRandom(5), plan(R"({"say": ["@lider"], "support": 0})"));
  const QStringList fallback = {"harika yayın", "selam herkese", "😂😂", "ilk!", "gg", "hadi bakalım", "nice", "lol", "👏", "devam"};
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(fallback.contains(missing.next({}).text));
}

TEST(InteractionSimulator, DelaysFollowTheRate) {
  InteractionSimulator sim(SeededRandom(9), plan(R"({"rate": 4})"));
  double sum = 0;
  for (int i = 0; i < 4000; ++i) {
    const double d = sim.nextDelay();
    // The longest pause is ln(10000) / rate, about 2.3 at rate 4, which keeps a rare draw near
    // zero from stalling the chat. The mean is 1 / rate, here 0.25.
    EXPECT_LE(d, std::log(10000.0) / 4 + 1e-9);
    sum += d;
  }
  EXPECT_NEAR(sum / 4000, 0.25, 0.02);
}

}  // namespace
}  // namespace pellavo::interaction
