#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "support/DefaultsFrozen.h"
#include "support/Localized.h"
#include "test/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {

using pellavo::testing::FeedReply;
using pellavo::testing::FeedRequest;
using pellavo::testing::FeedStandIn;
using testing::countingScript;
using testing::TestCenter;
using testing::testItem;

struct PollFixture : ::testing::Test {
  // Declared before the center so that it is destroyed after it; the server outlives its client.
  FeedStandIn helix;
  TestCenter t;
  bool connected = true;
  QString pollID = QStringLiteral("poll-1");

  void SetUp() override {
    // Shared beyond this fixture, so TearDown sets it back for the tests that follow.
    defaultsFrozen = true;
    // The id in this reply, 4242, is the one poll requests must carry as broadcaster_id.
    helix.reply("GET /helix/users", 200, R"({"data":[{"id":"4242","login":"yayinci","display_name":"Yayıncı"}]})");
    // The reply is built for each request from the current pollID, so a test can clear that field
    // to get a successful answer with no poll in it.
    helix.on("POST /helix/polls", [this](const FeedRequest&) {
      return FeedReply{200, pollID.isEmpty() ? QByteArray(R"({"data":[]})")
                                             : QByteArray(R"({"data":[{"id":")") + pollID.toUtf8() + "\"}]}"};
    });
    helix.reply("PATCH /helix/polls", 200, "{}");
    auto& l = t.center.services();
    l.twitchUsable = [this] { return connected; };
    // The lambda captures nothing, so the coroutine does not depend on the lambda object staying
    // alive while it is suspended.
    l.twitchToken = []() -> QCoro::Task<Result<QString>> { co_return QStringLiteral("belirtec"); };
    l.twitchClientID = [] { return QStringLiteral("istemci"); };
    l.endpoints = [this] {
      FeedEndpoints e;
      e.twitchHelix = helix.url(QStringLiteral("/helix"));
      return e;
    };
  }
  void TearDown() override { defaultsFrozen = false; }

  InteractionRun* start(QSet<QString> perms = {"polls"}, bool simulated = false) {
    t.scripts.insert(QStringLiteral("kit:t/anket"), countingScript());
    return t.center.start(testItem("kit:t/anket", std::move(perms)), std::nullopt, simulated);
  }
  // Polls are added to those already waiting, but the end flag is overwritten. Nothing is sent
  // until the next pump().
  static void request(InteractionRun* run, std::vector<InteractionEngine::PollRequest> polls, bool end = false) {
    std::lock_guard guard(run->engine().lock());
    auto& s = run->engine().shared();
    for (auto& p : polls) s.pendingPolls.push_back(p);
    s.pendingEndPolls = end;
  }
  static InteractionEngine::PollRequest poll(int choices = 2, int64_t seconds = 60) {
    InteractionEngine::PollRequest p;
    p.title = QStringLiteral("Ne oynayalım?");
    for (int i = 0; i < choices; ++i) p.choices << QStringLiteral("seçenek %1").arg(i);
    p.seconds = seconds;
    return p;
  }
};

TEST(InteractionPollBody, CutsTitleChoicesAndDuration) {
  InteractionEngine::PollRequest p;
  p.title = QString(70, 't');
  for (int i = 0; i < 8; ++i) p.choices << QString(30, QChar('a' + i));
  // Durations are held between 15 and 1800 seconds: 10 is raised, 3600 is lowered and 16 passes
  // unchanged.
  const struct {
    int64_t seconds, duration;
  } cases[] = {{10, 15}, {16, 16}, {3600, 1800}};
  for (const auto& c : cases) {
    p.seconds = c.seconds;
    const QJsonObject body = InteractionCenter::pollBody(QStringLiteral("42"), p);
    EXPECT_EQ(body.value("duration").toInteger(), c.duration);
    EXPECT_EQ(body.value("broadcaster_id").toString(), QStringLiteral("42"));
    EXPECT_EQ(body.value("title").toString().size(), 60);
    const QJsonArray choices = body.value("choices").toArray();
    // Eight choices of 30 characters become five of 25. The assertion stops the test here on a
    // wrong count, before the first element is read.
    ASSERT_EQ(choices.size(), 5);
    EXPECT_EQ(choices[0].toObject().value("title").toString(), QString(25, 'a'));
  }
}

TEST_F(PollFixture, OpensOnlyTheFirstAndKeepsItsIdentifier) {
  InteractionRun* run = start();
  // The two polls differ in their number of choices, so the count of 2 checked below proves that
  // the first one was sent.
  request(run, {poll(), poll(3)});
  t.center.pump();
  ASSERT_TRUE(test::waitUntil([&] { return run->platformPollID().has_value(); }));
  EXPECT_EQ(*run->platformPollID(), pollID);
  EXPECT_EQ(helix.count("POST /helix/polls"), 1);
  const FeedRequest& sent = helix.requests().last();
  EXPECT_EQ(sent.header("Client-Id"), QByteArray("istemci"));
  EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer belirtec"));
  EXPECT_EQ(sent.json().value("broadcaster_id").toString(), QStringLiteral("4242"));
  EXPECT_EQ(sent.json().value("choices").toArray().size(), 2);

  // A request while a poll is open is dropped quietly.
  request(run, {poll()});
  t.center.pump();
  // Gives a request sent by mistake the chance to go out before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(helix.count("POST /helix/polls"), 1);
  EXPECT_FALSE(run->error());

  // Ending the run ends the poll once and forgets it.
  t.center.end(run);
  ASSERT_TRUE(test::waitUntil([&] { return helix.count("PATCH /helix/polls") == 1; }));
  const QJsonObject end = helix.requests().last().json();
  EXPECT_EQ(end.value("id").toString(), pollID);
  EXPECT_EQ(end.value("status").toString(), QStringLiteral("TERMINATED"));
}

TEST_F(PollFixture, SimulatedRunsAndItemsWithoutThePermissionNeverCallTwitch) {
  for (const bool simulated : {true, false}) {
    // Two separate reasons to stay silent: a simulated run that has the permission, and a real run
    // that lacks it. Neither leaves an error on the run, and not even the user lookup is sent.
    InteractionRun* run = start(simulated ? QSet<QString>{"polls"} : QSet<QString>{}, simulated);
    request(run, {poll()}, true);
    t.center.pump();
    QCoreApplication::processEvents();
    EXPECT_FALSE(run->platformPollID());
    EXPECT_FALSE(run->error());
    t.center.end(run);
  }
  EXPECT_TRUE(helix.requests().isEmpty());
}

TEST_F(PollFixture, WithoutTwitchTheRunSaysSo) {
  connected = false;
  InteractionRun* run = start();
  request(run, {poll()});
  t.center.pump();
  // No waiting here: the account check comes before any network call, so the error is set by the
  // time pump() returns.
  ASSERT_TRUE(run->error());
  EXPECT_EQ(*run->error(), localized("Twitch anketi için Twitch hesabını bağla"));
  EXPECT_TRUE(helix.requests().isEmpty());
  t.center.end(run);
}

TEST_F(PollFixture, AReplyWithoutAnIdentifierIsAFailure) {
  // The server still answers 200, but with an empty data list. Without an id the poll could not be
  // ended later, so the run reports a failure and keeps no id.
  pollID.clear();
  InteractionRun* run = start();
  request(run, {poll()});
  t.center.pump();
  ASSERT_TRUE(test::waitUntil([&] { return run->error().has_value(); }));
  EXPECT_EQ(*run->error(), localized("Twitch anketi açılamadı: %@", localized("Twitch anketi açılamadı") + QStringLiteral(" (0)")));
  EXPECT_FALSE(run->platformPollID());
  t.center.end(run);
}

TEST_F(PollFixture, TheScriptsEndRequestEndsTheOpenPoll) {
  InteractionRun* run = start();
  request(run, {poll()});
  t.center.pump();
  ASSERT_TRUE(test::waitUntil([&] { return run->platformPollID().has_value(); }));
  request(run, {}, true);
  t.center.pump();
  // The id is forgotten within pump(), before the PATCH has been seen to arrive. That is why
  // ending the run afterwards finds no poll and the count stays at 1.
  EXPECT_FALSE(run->platformPollID());
  ASSERT_TRUE(test::waitUntil([&] { return helix.count("PATCH /helix/polls") == 1; }));
  t.center.end(run);
  QCoreApplication::processEvents();
  EXPECT_EQ(helix.count("PATCH /helix/polls"), 1);
}

TEST_F(PollFixture, ProgressReachesOnlyTheRunsThatOwnThePoll) {
  InteractionRun* run = start();
  request(run, {poll()});
  t.center.pump();
  ASSERT_TRUE(test::waitUntil([&] { return run->platformPollID().has_value(); }));
  // This update names another poll, so its 9 votes must not show up in the run's data.
  t.center.pollUpdate(QStringLiteral("twitch"), QStringLiteral("başka"), {{QStringLiteral("a"), 9}}, false);
  t.center.pollUpdate(QStringLiteral("twitch"), pollID, {{QStringLiteral("a"), 7}, {QStringLiteral("b"), 2}}, true);
  // Order matters: the update reaches the script on the engine's queue, the empty job waits for
  // that, and the following pump() brings the result into the run's data.
  run->engine().queue().sync([] {});
  t.center.pump();
  EXPECT_EQ(run->data().value("votes").toInt(), 7);
  EXPECT_EQ(run->platformPollID(), pollID);  // an ended poll stays the run's until it is ended
  t.center.end(run);
}

}  // namespace
}  // namespace pellavo::interaction
