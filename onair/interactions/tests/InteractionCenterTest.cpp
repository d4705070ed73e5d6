/*
 * Drives a real InteractionCenter through the test harness and checks what comes out of its hooks.
 * A typical test registers a script, starts an item, triggers something on the engine, waits for
 * the engine's queue and then calls pump, which carries the engine's outputs to the run and the
 * hooks. Leaving out the wait would let pump run before the script has acted. Chat pacing and the
 * flattening of values are tested directly, without a started centre.
 */
#include "onair/interactions/InteractionCenter.h"
#include "onair/interactions/InteractionRecord.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "platform/MediaClock.h"
#include "support/DefaultsFrozen.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace pellavo::interaction {
namespace {

using testing::countingScript;
using testing::TestCenter;
using testing::testItem;

// googletest builds the fixture, and with it the centre, before SetUp and destroys it after
// TearDown, so the global flag is set only while a test body runs.
struct InteractionCenterFixture : ::testing::Test {
  void SetUp() override { defaultsFrozen = true; }
  void TearDown() override { defaultsFrozen = false; }

  InteractionRun* startWith(const InteractionItem& item, bool simulated = false, std::optional<bool> chat = std::nullopt,
                            std::optional<bool> moments = std::nullopt) {
    // The script must be in the map before the start, because the centre asks for it by item id at
    // that moment. Leaving chat or moments unset leaves the choice to the item's permissions.
    t.scripts.insert(item.id, countingScript());
    return t.center.start(item, std::nullopt, simulated, chat, moments);
  }
  // Runs the script's action and waits for the engine to have done it.
  static void act(InteractionRun* run, const char* id) {
    run->engine().callScript(QStringLiteral("action"), {QString::fromUtf8(id)});
    // callScript only queues the call. An empty job run synchronously behind it returns once the
    // queue has worked through everything before it.
    run->engine().queue().sync([] {});
  }

  TestCenter t;
};

TEST_F(InteractionCenterFixture, AnItemWithoutItsScriptDoesNotStart) {
  test::LogCapture log;
  // No script is stored under this id, so the result is null and nothing is logged. A script that
  // exists but fails gives a run with an error instead, as the next test shows.
  EXPECT_EQ(t.center.start(testItem("kit:t/yok"), std::nullopt, false), nullptr);
  EXPECT_TRUE(t.center.runs().isEmpty());
  EXPECT_FALSE(log.contains(QStringLiteral("[etkileşim]")));
}

TEST_F(InteractionCenterFixture, AFailingStartIsReturnedButNeverListed) {
  test::LogCapture log;
  // The script loads and then throws in its start function, so there is a run to carry the message
  // although the centre neither lists it nor starts its timer.
  t.scripts.insert(QStringLiteral("kit:t/bozuk"), QStringLiteral("function start() { throw new Error('yok'); } function view(b) { return {nodes: []}; }"));
  InteractionRun* run = t.center.start(testItem("kit:t/bozuk"), std::nullopt, false);
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(run->error());
  EXPECT_TRUE(run->error()->contains("yok"));
  EXPECT_TRUE(t.center.runs().isEmpty());
  EXPECT_FALSE(t.center.timerRunning());
  EXPECT_TRUE(log.contains(QStringLiteral("[etkileşim] kit:t/bozuk başlatılamadı: ")));
}

TEST_F(InteractionCenterFixture, PermissionsBoundWhatTheCallerAsksFor) {
  // The result is what the item allows and the caller does not decline. Asking for true cannot
  // grant a permission the item lacks, and not asking takes over the item's own answer.
  const struct {
    bool itemAllows;
    std::optional<bool> asked;
    bool expected;
  } cases[] = {
      {false, std::nullopt, false}, {false, true, false}, {true, std::nullopt, true}, {true, false, false}, {true, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const QSet<QString> perms = c.itemAllows ? QSet<QString>{"chat", "moments"} : QSet<QString>{};
    InteractionRun* run = startWith(testItem(QStringLiteral("kit:t/izin%1").arg(n++), perms), false, c.asked, c.asked);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->allowChat(), c.expected);
    EXPECT_EQ(run->allowMoments(), c.expected);
    t.center.end(run);
  }
}

TEST_F(InteractionCenterFixture, ASimulatedRunHearsNoRealChatAndSaysNothingButMayFireMoments) {
  test::LogCapture log;
  InteractionRun* run = startWith(testItem("kit:t/deneme", {"chat", "moments", "polls"}), true);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(log.contains(QStringLiteral("[etkileşim] başladı: kit:t/deneme (sahte sohbet)")));
  ViewerEvent e;
  e.userID = QStringLiteral("twitch:a");
  e.text = QStringLiteral("gerçek");
  t.center.deliver(e);
  act(run, "say");
  act(run, "moment");
  {
    std::lock_guard guard(run->engine().lock());
    // The poll goes straight into the engine's shared state, as the counting script has no action
    // that asks for one. Had it reached pumpPolls, the run would hold an error, because the
    // harness hooks up no Twitch account; the check for no error below covers that.
    run->engine().shared().pendingPolls.push_back({QStringLiteral("?"), {QStringLiteral("a"), QStringLiteral("b")}, 60});
  }
  t.center.pump();
  EXPECT_TRUE(t.said.isEmpty());
  EXPECT_EQ(t.fired, QStringList{"zoom"});
  EXPECT_FALSE(run->error());
  // Simulated lines may already have set the last text, so the test only requires that it is not
  // the real message.
  EXPECT_NE(run->data().value("last").toString(), QStringLiteral("gerçek"));
  t.center.end(run);
}

TEST_F(InteractionCenterFixture, LiveChatReachesEveryLiveRun) {
  InteractionRun* a = startWith(testItem("kit:t/a"));
  InteractionRun* b = startWith(testItem("kit:t/b"));
  ChatMessage m;
  m.id = QStringLiteral("m1");
  m.platform = Platform::twitch;
  m.author = QStringLiteral("Ayşe");
  m.text = QStringLiteral("evet");
  t.center.receive(m);
  // Each stage goes through both runs before the next begins. The first wait lets the message
  // arrive, the second lets the extra script call finish, and only then does pump read the data.
  for (InteractionRun* r : {a, b}) r->engine().queue().sync([] {});
  for (InteractionRun* r : {a, b}) r->engine().callScript(QStringLiteral("tick"), {0.1});
  for (InteractionRun* r : {a, b}) r->engine().queue().sync([] {});
  t.center.pump();
  EXPECT_EQ(a->data().value("last").toString(), QStringLiteral("evet"));
  EXPECT_EQ(b->data().value("last").toString(), QStringLiteral("evet"));
  EXPECT_EQ(a->participants(), 1);
  t.center.end(a);
  t.center.end(b);
}

TEST_F(InteractionCenterFixture, ReceiveWithNothingRunningGoesNowhereElseToTheThreeHost) {
  int three = 0;
  bool threeRunning = false;
  // The hooks are set after the centre was built and still take effect, so the centre reads them
  // when a message arrives and keeps no earlier copy.
  t.center.services().threeRunning = [&] { return threeRunning; };
  t.center.services().threeReceive = [&](const ViewerEvent&) { ++three; };
  ChatMessage m;
  m.id = QStringLiteral("m");
  m.platform = Platform::youtube;
  m.author = QStringLiteral("Can");
  m.text = QStringLiteral("selam");
  t.center.receive(m);
  EXPECT_EQ(three, 0);
  threeRunning = true;
  t.center.receive(m);
  EXPECT_EQ(three, 1);
}

TEST_F(InteractionCenterFixture, TheTimerRunsExactlyWhileRunsAreListed) {
  InteractionRun* a = startWith(testItem("kit:t/a"));
  InteractionRun* b = startWith(testItem("kit:t/b"));
  EXPECT_TRUE(t.center.timerRunning());
  // With two runs listed, ending the first must leave the timer on for the second; only the last
  // end stops it.
  t.center.end(a);
  EXPECT_TRUE(t.center.timerRunning());
  t.center.end(b);
  EXPECT_FALSE(t.center.timerRunning());
}

TEST_F(InteractionCenterFixture, AScriptThatEndsItselfIsEndedByThePump) {
  InteractionRun* run = startWith(testItem("kit:t/son"));
  // S.end() only marks the engine as ended. The run stays listed until pump sees the mark, and the
  // test does not use the run pointer after that.
  act(run, "end");
  t.center.pump();
  EXPECT_TRUE(t.center.runs().isEmpty());
}

TEST(InteractionChatLines, AtMostFiveWaitAndSendsKeepTheirPace) {
  FakeMediaClock clock(1000);
  // The run is built without an engine, since sendSaid needs only the run's own queue and the
  // media clock, which is the fake one here.
  InteractionRun run(testItem("kit:t/sohbet"), {}, false, nullptr);
  QStringList sent;
  const auto say = [&sent](const QString& s) { sent << s; };
  QStringList eight;
  for (int i = 0; i < 8; ++i) eight << QStringLiteral("satır %1").arg(i);
  run.sendSaid(eight, say);
  EXPECT_EQ(sent, QStringList{"satır 0"});
  EXPECT_EQ(run.sayQueue().size(), 4);  // five were taken, three dropped
  run.sendSaid({}, say);  // too soon
  EXPECT_EQ(sent.size(), 1);
  // The clock has not moved since the first send, so this line only joins the queue, cut from 400
  // characters to 300.
  run.sendSaid({QString(400, 'x')}, say);
  EXPECT_EQ(run.sayQueue().last().size(), 300);

  // A steady stream: one send every 2 s until 20 within a minute, then a pause.
  int sends = int(sent.size());
  // A new line every half second keeps the queue from running dry, so the number of sends depends
  // on the pacing alone.
  for (int step = 0; step < 60; ++step) {
    clock.advance(0.5);
    run.sendSaid({QStringLiteral("daha")}, say);
  }
  sends = int(sent.size());
  EXPECT_EQ(sends, 16);  // one at 0 s, then every 2 s for 30 s
  // This half minute starts with 16 sends. Four more, at 32, 34, 36 and 38 seconds, reach 20, and
  // nothing goes out up to 60 seconds.
  for (int step = 0; step < 60; ++step) {
    clock.advance(0.5);
    run.sendSaid({QStringLiteral("daha")}, say);
  }
  EXPECT_EQ(sent.size(), 20);  // the minute's 20 are spent
  clock.advance(1.5);  // the first send is now more than 60 s old
  run.sendSaid({QStringLiteral("daha")}, say);
  EXPECT_EQ(sent.size(), 21);
}

TEST(InteractionValues, DataIsFlattenedWithinItsLimits) {
  DataValues out;
  QVariantList forty;
  for (int i = 0; i < 40; ++i) forty << i;
  const QVariantMap data{{"score", 3},
                         {"team", QVariantMap{{"a", true}}},
                         {"list", forty},
                         {"deep", QVariantMap{{"b", QVariantMap{{"x", 5}, {"c", QVariantMap{{"d", 1}}}}}}},
                         {"name", QString(250, 'n')}};
  // Nested names are joined with dots under the given prefix, and integers arrive as doubles, so a
  // score of 3 is compared with 3.0.
  InteractionCenter::flattenValue(data, QStringLiteral("etkilesim.quiz"), 0, out);
  EXPECT_EQ(out.value("etkilesim.quiz.score"), DataValue(3.0));
  EXPECT_EQ(out.value("etkilesim.quiz.team.a"), DataValue(true));
  EXPECT_TRUE(out.contains("etkilesim.quiz.list.1"));
  // Forty entries go in. Number 30 is kept and number 31 is not, which fixes the length limit for
  // lists.
  EXPECT_TRUE(out.contains("etkilesim.quiz.list.30"));
  EXPECT_FALSE(out.contains("etkilesim.quiz.list.31"));
  // Three names below the prefix are still published; a fourth level, as in deep.b.c.d, is
  // dropped. Its neighbour x in the same map stays.
  EXPECT_TRUE(out.contains("etkilesim.quiz.deep.b.x"));
  EXPECT_FALSE(out.contains("etkilesim.quiz.deep.b.c.d"));
  EXPECT_EQ(std::get<QString>(out.value("etkilesim.quiz.name")).size(), 200);
}

TEST_F(InteractionCenterFixture, PublishedValuesLeaveOutUnderscoreKeys) {
  // A view function alone makes a valid script here. The published prefix uses the part of the
  // item id after the slash, so kit:t/quiz appears as etkilesim.quiz.
  t.scripts.insert(QStringLiteral("kit:t/quiz"),
                   QStringLiteral("function view(b) { return {nodes: [], data: {score: 3, _secret: 1, team: {a: true}}}; }"));
  InteractionRun* run = t.center.start(testItem("kit:t/quiz"), std::nullopt, false);
  ASSERT_NE(run, nullptr);
  t.center.pump();
  EXPECT_EQ(t.values.value("etkilesim.quiz.score"), DataValue(3.0));
  EXPECT_EQ(t.values.value("etkilesim.quiz.team.a"), DataValue(true));
  EXPECT_FALSE(t.values.contains("etkilesim.quiz._secret"));
  t.center.end(run);
  // Ending the run publishes again without its values, and as it was the only run the map is then
  // empty.
  EXPECT_TRUE(t.values.isEmpty());
}

// A run started without values of its own takes those stored in the centre's
// item settings, and its engine plays its sounds by them.
TEST_F(InteractionCenterFixture, ARunTakesTheStoredValuesAndPlaysByTheCentresSettings) {
  InteractionItem item = testItem("kit:t/ayarli");
  KitSetting length;
  length.id = QStringLiteral("sure");
  length.kind = KitSetting::Slider{};
  length.number = 45;
  item.settings = {length};
  // Stored before the start, because the script gets its settings there. The slider's authored 45
  // must give way to this 12.
  t.settings.change(item.id, QStringLiteral("sure"), QJsonValue(12));
  t.scripts.insert(item.id, QStringLiteral("var sure = 0; function start(s) { sure = s.sure; }"
                                           "function view(b) { return {nodes: [], data: {sure: sure}}; }"));
  InteractionRun* run = t.center.start(item, std::nullopt, false);
  ASSERT_NE(run, nullptr);
  t.center.pump();
  EXPECT_EQ(t.values.value("etkilesim.ayarli.sure"), DataValue(12.0));
  EXPECT_EQ(run->engine().itemSettings(), t.settings.hold());
  t.center.end(run);
}

TEST_F(InteractionCenterFixture, ChatLinesOfALiveRunGoThroughTheSender) {
  InteractionRun* run = startWith(testItem("kit:t/yaz", {"chat"}), false, true);
  act(run, "say");
  t.center.pump();
  EXPECT_EQ(t.said, QStringList{"merhaba"});
  // Withdrawing the permission affects the running engine's later lines: the script says its line
  // again, yet nothing more is sent.
  run->setAllowChat(false);
  act(run, "say");
  t.center.pump();
  EXPECT_EQ(t.said.size(), 1);
  t.center.end(run);
}

TEST_F(InteractionCenterFixture, RestartMakesANewRunWithTheSameChoices) {
  InteractionRun* run = startWith(testItem("kit:t/yeniden", {"chat"}), true, false);
  // The id is copied first because restart replaces the run, and the old pointer is not used
  // afterwards.
  const QUuid first = run->id;
  InteractionRun* again = t.center.restart(run);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->id, first);
  EXPECT_TRUE(again->simulated);
  // The item permits chat but the first start declined it. A false here shows that the restart
  // carried that choice over and did not fall back to the item's permission.
  EXPECT_FALSE(again->allowChat());
  EXPECT_EQ(t.center.runs().size(), 1);
  t.center.end(again);
}

}  // namespace
}  // namespace pellavo::interaction

namespace pellavo::interaction {
namespace {

TEST_F(InteractionCenterFixture, EndingAllLetsGoOfEveryEngineAtOnce) {
  InteractionRun* a = startWith(testing::testItem("kit:t/a"));
  // Only a weak reference is kept, so the test itself does not hold the engine alive and can watch
  // it go.
  std::weak_ptr<InteractionEngine> engine = a->engineRef();
  (void)startWith(testing::testItem("kit:t/b"));
  t.center.endAll();
  EXPECT_TRUE(t.center.runs().isEmpty());
  EXPECT_FALSE(t.center.timerRunning());
  // A tick already running on the engine's own queue holds it until the tick ends.
  EXPECT_TRUE(test::waitUntil([&] { return engine.expired(); }));
  // The compositor reads the placed list under this lock, so the test takes it as well.
  std::lock_guard guard(t.center.exchange()->lock);
  EXPECT_TRUE(t.center.exchange()->placed.empty());
}

// With no script hook the centre runs what its library installs, and a take
// recording the run is told which document the item came from, so the
// editor finds it again.
TEST_F(InteractionCenterFixture, AnInstalledItemRunsFromTheLibraryAndItsRecordedStartNamesItsDocument) {
  // Declared before the centre, which refers to its library, and so destroyed after it.
  testing::TestLibrary installed(1);
  InteractionCenter center(*installed.library);
  const QString id = InteractionLibrary::kitID("local.test", "interactions/oyun0.json");
  const auto item = installed.library->item(id);
  ASSERT_TRUE(item);
  std::mutex m;
  std::vector<TakeFormat::Run> lines;
  InteractionRecord& record = center.exchange()->record;
  {
    // The sink goes in before the run starts, so the engine finds it when registering and writes
    // its own start line. setSink expects the caller to hold the record's lock.
    std::lock_guard guard(record.lock());
    (void)record.setSink([&](const TakeFormat::Run& line, double) {
      // Lines can come from the engine's queue as well as from this thread, and the record's lock
      // is not held during the call, so the vector needs a mutex of its own.
      std::lock_guard g(m);
      lines.push_back(line);
    });
  }
  InteractionRun* run = center.start(*item, std::nullopt, true);
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->error());
  center.end(run);
  {
    // The sink refers to m and lines on this stack frame, so it is removed before they go out of
    // scope.
    std::lock_guard guard(record.lock());
    (void)record.setSink({});
  }
  std::lock_guard g(m);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().op, QStringLiteral("start"));
  EXPECT_EQ(lines.front().path, installed.library->entry(id)->documentPath());
}

}  // namespace
}  // namespace pellavo::interaction
