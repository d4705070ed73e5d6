/*
 * Tests the engine on its own, and then together with the run record and a real take. Each test
 * builds an engine from a small script, drives it with script calls, viewer events or a fake
 * clock, and reads the outputs it gathered. Script work runs on the engine's queue, so a test
 * first waits for that queue and then reads the shared state under the engine's lock. Where a hook
 * writes to a test's local variables, the engine is stopped and its queue drained before those
 * variables go.
 */
#include "onair/interactions/InteractionEngine.h"
#include "onair/interactions/InteractionRecord.h"
#include "onair/interactions/testing/InteractionTestSupport.h"
#include "kits/library/ItemSettings.h"
#include "output/takes/Take.h"
#include "output/takes/TakeReader.h"
#include "platform/MediaClock.h"
#include "support/Defaults.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <condition_variable>

namespace pellavo::interaction {
namespace {

using testing::countingScript;
using testing::testItem;

// Gives each engine the same key, ix:test, and the item's own place, so the recording tests can
// compare run lines with known values.
std::shared_ptr<InteractionEngine> makeEngine(const InteractionItem& item, const QString& source, bool simulated = false,
                                              InteractionEngine::Parts parts = InteractionEngine::Parts::standard()) {
  return InteractionEngine::create(item, source, {}, simulated, QStringLiteral("ix:test"), item.place, false,
                                   std::move(parts));
}

// Waits for the queue first and locks afterwards. Waiting with the lock held could hang, because a
// job on the queue may need the same lock to store its data. The map is returned as a copy and
// stays valid after the unlock.
QVariantMap dataOf(InteractionEngine& e) {
  e.queue().sync([] {});
  std::lock_guard guard(e.lock());
  return e.shared().lastData;
}

ViewerEvent chatLine(const QString& user, const QString& text, ViewerEvent::Kind kind = ViewerEvent::Kind::message) {
  ViewerEvent e;
  e.kind = kind;
  // User and text together form the id, so lines from different users stay distinct even when
  // their text is the same.
  e.id = user + text;
  e.platform = QStringLiteral("twitch");
  e.userID = QStringLiteral("twitch:") + user;
  e.name = user;
  e.text = text;
  return e;
}

// Moves a fake clock in tick steps, letting the engine's timer run each one.
void advanceTicks(FakeMediaClock& clock, InteractionEngine& e, int ticks) {
  // Waiting after each step gives every tick its own turn. One large jump would count as a stall,
  // which the engine treats differently.
  for (int i = 0; i < ticks; ++i) {
    clock.advance(InteractionEngine::kTick);
    e.queue().sync([] {});
  }
}

TEST(InteractionEngine, BootFailuresAreTheStartError) {
  // One script fails while running its start function, the other does not even parse. Both must
  // show up as a start error.
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"function start(s) { throw new Error('kırık'); } function view(b) { return {nodes: []}; }", "kırık"},
      {"var x = ;", "SyntaxError"},
  };
  for (const auto& c : cases) {
    auto e = makeEngine(testItem("kit:t/bozuk"), QString::fromUtf8(c.source));
    // No wait is needed: for an item without a 3D scene the script has already started when create
    // returns, so its error can be read at once.
    ASSERT_TRUE(e->startError()) << c.source;
    EXPECT_TRUE(e->startError()->contains(QString::fromUtf8(c.error))) << e->startError()->toStdString();
  }
  // The counterpart: a script that boots properly must leave no start error.
  auto fine = makeEngine(testItem("kit:t/iyi"), countingScript());
  EXPECT_FALSE(fine->startError());
  fine->stop();
}

TEST(InteractionEngine, SimulatedChatFollowsItsRateAndCapsAStall) {
  // The fake clock is in place before the engine is created, so the engine never sees real time.
  FakeMediaClock clock;
  InteractionItem item = testItem("kit:t/sim");
  item.sim.rate = 2;
  item.sim.say = {QStringLiteral("evet")};
  auto e = makeEngine(item, countingScript(), true);
  ASSERT_FALSE(e->startError());
  advanceTicks(clock, *e, 300);  // 30 s
  // Two events a second for 30 seconds make about 60. The wide bounds below allow for variation,
  // and simulated support is added because it counts separately from plain messages.
  const int steady = dataOf(*e).value("messages").toInt() + dataOf(*e).value("supports").toInt();
  EXPECT_GT(steady, 30);
  EXPECT_LT(steady, 95);

  // A stall of 20 s owes about 40 events: at most 20 come with the next tick, the rest later.
  clock.advance(20);
  e->queue().sync([] {});
  const auto count = [&] { return dataOf(*e).value("messages").toInt() + dataOf(*e).value("supports").toInt(); };
  const int afterStall = count();
  // The difference covers only what came with the tick after the stall, as count waits for the
  // queue but does not move the clock.
  EXPECT_LE(afterStall - steady, InteractionEngine::kMaxSimPerTick);
  // Three ticks are 0.3 seconds and owe less than one new event at this rate, so the growth comes
  // mainly from the backlog of the stall.
  advanceTicks(clock, *e, 3);
  EXPECT_GT(count(), afterStall);
  e->stop();
}

TEST(InteractionEngine, AFloodDropsPlainLinesButNeverSupport) {
  // Starting a quarter into a second leaves room for the tick of 0.1 seconds, which ends at
  // 5000.35, still in the same host second.
  FakeMediaClock clock(5000.25);
  auto e = makeEngine(testItem("kit:t/sel"), countingScript());
  // All 62 events arrive in a single job on the engine's queue, so no tick can run between them.
  e->queue().sync([&] {
    for (int i = 0; i < 61; ++i) e->receive(chatLine(QString::number(i), QStringLiteral("x")));
    e->receive(chatLine(QStringLiteral("destek"), QStringLiteral("para"), ViewerEvent::Kind::support));
  });
  advanceTicks(clock, *e, 1);
  QVariantMap d = dataOf(*e);
  // Of the 61 plain lines the last is dropped. The support event comes after the limit is reached
  // and still gets through.
  EXPECT_EQ(d.value("messages").toInt(), 60);
  EXPECT_EQ(d.value("supports").toInt(), 1);
  // The next host second counts afresh.
  clock.advance(1);
  e->queue().sync([&] { e->receive(chatLine(QStringLiteral("yeni"), QStringLiteral("y"))); });
  advanceTicks(clock, *e, 1);
  EXPECT_EQ(dataOf(*e).value("messages").toInt(), 61);
  {
    std::lock_guard guard(e->lock());
    // The 60 accepted chatters, the supporter and the newcomer make 62. The author of the dropped
    // line is not counted.
    EXPECT_EQ(e->take().participants, 62);
  }
  e->stop();
}

TEST(InteractionEngine, TakeHandsOutputsOnceButKeepsTheEnd) {
  auto e = makeEngine(testItem("kit:t/al"), countingScript());
  // The script throws before it ends itself, so this also shows that an error in one action does
  // not keep later actions from running.
  for (const char* a : {"say", "moment", "throw", "end"}) e->callScript(QStringLiteral("action"), {QString::fromUtf8(a)});
  e->queue().sync([] {});
  InteractionEngine::OutputSnapshot first, second;
  {
    std::lock_guard guard(e->lock());
    // Both snapshots are taken under one lock, so no output can arrive between them and any
    // difference comes from take itself.
    first = e->take();
    second = e->take();
  }
  EXPECT_EQ(first.say, QStringList{"merhaba"});
  EXPECT_EQ(first.moments, QStringList{"zoom"});
  ASSERT_TRUE(first.error);
  EXPECT_TRUE(first.error->contains("bozuk"));
  EXPECT_TRUE(first.ended);
  EXPECT_TRUE(second.say.isEmpty());
  EXPECT_TRUE(second.moments.isEmpty());
  EXPECT_FALSE(second.error);
  EXPECT_TRUE(second.ended);
  e->stop();
}

TEST(InteractionEngine, CleanerCutsBlanksAndBlockedWords) {
  // Thirty letters become 23 and an ellipsis, 24 characters in all. Text of nothing but white
  // space turns into a question mark, and control characters vanish along with the outer blanks.
  const struct {
    QString in, out;
  } cases[] = {
      {QString(30, 'a'), QString(23, 'a') + QStringLiteral("…")},
      {QStringLiteral("   \n  "), QStringLiteral("?")},
      {QStringLiteral("  Merhaba\u0007 "), QStringLiteral("Merhaba")},
  };
  for (const auto& c : cases) EXPECT_EQ(InteractionEngine::cleanText(c.in), c.out) << c.in.toStdString();
}

TEST(InteractionEngine, SettingsValuesTakeStoredValuesOfTheRightType) {
  ItemSettings store(Defaults::shared(), false);
  // Set before the first change, so the test's values are not saved to the shared defaults.
  store.transient = true;
  InteractionItem item = testItem("kit:t/ayar");
  KitSetting toggle;
  toggle.id = QStringLiteral("acik");
  toggle.kind = KitSetting::Toggle{};
  toggle.number = 1;
  KitSetting slider;
  slider.id = QStringLiteral("sure");
  slider.kind = KitSetting::Slider{};
  slider.number = 45;
  item.settings = {toggle, slider};
  // A number is stored for a toggle, and 0.4 reads as off. The slider has nothing stored and keeps
  // its authored 45; without a store the toggle falls back to its authored 1, which is on.
  store.change(item.id, QStringLiteral("acik"), QJsonValue(0.4));
  const QVariantMap values = InteractionCenter::settingsValues(item, &store);
  EXPECT_EQ(values.value("acik"), QVariant(false));
  EXPECT_EQ(values.value("sure").toDouble(), 45);
  EXPECT_EQ(InteractionCenter::settingsValues(item, nullptr).value("acik"), QVariant(true));
}

TEST(InteractionEngine, LoopsStartOnceStopOnceAndEndTogether) {
  struct Call {
    QString key;
    bool on;
  };
  std::vector<Call> calls;
  InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
  // Replaces the real playback with a list of calls, so the test sees exactly which starts and
  // stops the engine passes on.
  parts.sounds.loop = [&calls](const Clip&, const QString& key, bool on, double, double) { calls.push_back({key, on}); };
  parts.sounds.once = [](const Clip&, float) {};
  InteractionItem item = testItem("kit:t/ses");
  for (const char* name : {"a.wav", "b.wav"}) {
    Clip clip;
    clip.id = QString::fromUtf8(name);
    item.sounds.emplace(QString::fromUtf8(name), clip);
  }
  // Turning on asks for a.wav twice and b.wav once, which must give two calls. Turning off names
  // an unknown sound and then a.wav twice, which must give one. Silence then stops b.wav, the only
  // loop left.
  auto e = makeEngine(item, QStringLiteral(R"JS(
function action(id) {
  if (id === "on") { S.loop("a.wav"); S.loop("a.wav"); S.loop("b.wav"); }
  if (id === "off") { S.loop("yok.wav", false); S.loop("a.wav", false); S.loop("a.wav", false); }
  if (id === "stop") S.silence();
}
function view(b) { return {nodes: []}; })JS"), false, parts);
  ASSERT_FALSE(e->startError());
  const auto run = [&](const char* id) {
    e->callScript(QStringLiteral("action"), {QString::fromUtf8(id)});
    e->queue().sync([] {});
  };
  run("on");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].on && calls[1].on);
  // The loop table belongs to the engine's queue, so it is read inside a job there, and sync
  // passes the result back.
  EXPECT_EQ(e->queue().sync([&] { return e->loops().size(); }), 2);
  run("off");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].key, QStringLiteral("a.wav"));
  EXPECT_FALSE(calls[2].on);
  run("stop");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].key, QStringLiteral("b.wav"));
  EXPECT_TRUE(e->queue().sync([&] { return e->loops().isEmpty(); }));
  e->stop();
  e->queue().sync([] {});  // the stop's own "stop" has run before `calls` goes
}

// While the studio is on air a trial run with simulated chat stays silent;
// a real run, and a trial run off the air, play.
TEST(InteractionEngine, ASimulatedRunIsSilentOnlyWhileTheStudioIsOnAir) {
  struct Case {
    bool simulated;
    bool onAir;
    int played;
  };
  // Covers the one silent combination and, for each of its two conditions, a case in which only
  // the other holds.
  for (const Case& c : {Case{true, true, 0}, Case{true, false, 1}, Case{false, true, 1}}) {
    int played = 0;
    // The flag is shared with the engine through the shared pointer, so both see the same value.
    auto onAir = std::make_shared<std::atomic<bool>>(c.onAir);
    InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
    parts.sounds.once = [&played](const Clip&, float) { ++played; };
    parts.sounds.loop = [](const Clip&, const QString&, bool, double, double) {};
    parts.onAir = onAir;
    InteractionItem item = testItem("kit:t/tek-ses");
    Clip clip;
    clip.id = QStringLiteral("a.wav");
    item.sounds.emplace(QStringLiteral("a.wav"), clip);
    auto e = makeEngine(item, QStringLiteral(R"JS(
function action(id) { S.sound("a.wav"); }
function view(b) { return {nodes: []}; })JS"), c.simulated, parts);
    ASSERT_FALSE(e->startError());
    e->callScript(QStringLiteral("action"), {QStringLiteral("x")});
    e->queue().sync([] {});
    e->stop();
    e->queue().sync([] {});
    EXPECT_EQ(played, c.played) << "simulated " << c.simulated << ", on air " << c.onAir;
  }
}

// A sound plays by the item's switch and level in the settings the engine was
// handed, as authored without any, and not at all once those settings ended
// (an engine may outlive the studio's models on its queue).
TEST(InteractionEngine, SoundsFollowTheItemsSwitchAndLevelWhileItsSettingsExist) {
  struct Case {
    const char* name;
    bool handed;
    // An empty optional handed to change leaves the item without a stored value for that key.
    std::optional<QJsonValue> sound, level;
    bool ended;
    std::vector<float> played;
  };
  const Case cases[] = {
      {"none handed", false, std::nullopt, std::nullopt, false, {1.0f}},
      {"nothing stored", true, std::nullopt, std::nullopt, false, {1.0f}},
      {"quieter", true, std::nullopt, QJsonValue(0.5), false, {0.5f}},
      {"switched off", true, QJsonValue(false), QJsonValue(0.5), false, {}},
      {"switched off as 0", true, QJsonValue(0), std::nullopt, false, {}},
      {"settings ended", true, std::nullopt, std::nullopt, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractionItem item = testItem("kit:t/ayarli-ses");
    Clip clip;
    clip.id = QStringLiteral("a.wav");
    item.sounds.emplace(QStringLiteral("a.wav"), clip);
    // Held through a pointer so that a case can destroy the settings while the engine is still
    // running.
    auto store = std::make_unique<ItemSettings>(Defaults::shared(), false);
    store->transient = true;
    store->change(item.id, QString::fromLatin1(ItemSettings::kSoundKey), c.sound);
    store->change(item.id, QString::fromLatin1(ItemSettings::kLevelKey), c.level);
    std::vector<float> played;
    InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
    parts.sounds.once = [&played](const Clip&, float gain) { played.push_back(gain); };
    parts.sounds.loop = [](const Clip&, const QString&, bool, double, double) {};
    // An engine never handed settings plays at the authored level, while one whose settings have
    // ended stays silent. The first and last rows of the table keep these two apart.
    if (c.handed) parts.itemSettings = store->hold();
    auto e = makeEngine(item, QStringLiteral(R"JS(
function action(id) { S.sound("a.wav"); }
function view(b) { return {nodes: []}; })JS"), false, parts);
    ASSERT_FALSE(e->startError());
    // The settings go only after the engine has started and before the sound is asked for, so the
    // engine has to notice at the moment of playing.
    if (c.ended) store.reset();
    e->callScript(QStringLiteral("action"), {QStringLiteral("x")});
    e->queue().sync([] {});
    e->stop();
    e->queue().sync([] {});
    // The gains 1 and 0.5 are exact as floats, so comparing the lists for equality is reliable.
    EXPECT_EQ(played, c.played);
  }
}

TEST(InteractionEngine, StoppingBeforeAThreeBootPreventsIt) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
  // Holds the boot on the engine's queue until the test releases it, so that stop is certain to
  // come first. This works because a 3D item boots on the queue; a boot inside create would wait
  // here forever.
  parts.beforeThreeBoot = [&] {
    std::unique_lock guard(m);
    cv.wait(guard, [&] { return release; });
  };
  InteractionItem item = testItem("kit:t/uc");
  item.three = true;
  auto e = makeEngine(item, QStringLiteral("function start(s) { S.say('başladı'); } function view(b) { return {nodes: []}; }"),
                      false, parts);
  e->stop();
  {
    std::lock_guard guard(m);
    // Set under the mutex, so the waiting boot cannot miss the change between its check and its
    // sleep.
    release = true;
  }
  cv.notify_all();
  e->queue().sync([] {});
  std::lock_guard guard(e->lock());
  // A boot that was called off is not a failed one. The start function would have said a line, so
  // the empty list below shows that the script never started.
  EXPECT_FALSE(e->shared().bootFailed);
  EXPECT_TRUE(e->take().say.isEmpty());
}

struct RecordedRun {
  TakeFormat::Run run;
  double time;
};

struct RecordSink {
  std::vector<RecordedRun> lines;
  std::mutex m;
  InteractionRecord::Sink sink() {
    // The sink refers to this object, so each test removes it from the record before the object
    // goes away.
    return [this](const TakeFormat::Run& run, double time) {
      std::lock_guard guard(m);
      lines.push_back({run, time});
    };
  }
  std::vector<std::shared_ptr<InteractionEngine>> install(InteractionRecord& record) {
    // setSink does not lock for itself; the caller must hold the record's lock.
    std::lock_guard guard(record.lock());
    return record.setSink(sink());
  }
  static void remove(InteractionRecord& record) {
    std::lock_guard guard(record.lock());
    (void)record.setSink({});
  }
};

// Engines that record into `exchange`.
InteractionEngine::Parts recordingParts(const std::shared_ptr<InteractionExchange>& exchange) {
  InteractionEngine::Parts parts = InteractionEngine::Parts::standard();
  parts.exchange = exchange;
  return parts;
}

TEST(InteractionRecord, DropsWithoutASinkStampsAndReplaces) {
  // The clock stands at 200, so a line without a time is stamped 200, while the line given 12.5
  // keeps its own stamp.
  FakeMediaClock clock(200);
  InteractionRecord record;
  TakeFormat::Run line;
  line.op = QStringLiteral("in");
  line.key = QStringLiteral("ix:a");
  record.record(line);  // nobody listens: nothing to see, nothing breaks
  RecordSink first, second;
  (void)first.install(record);
  record.record(line);
  record.record(line, 12.5);
  ASSERT_EQ(first.lines.size(), 2u);
  EXPECT_EQ(first.lines[0].time, 200);
  EXPECT_EQ(first.lines[1].time, 12.5);
  (void)second.install(record);
  // After the second install only the new sink hears the line, so the first list stays at two.
  record.record(line);
  EXPECT_EQ(first.lines.size(), 2u);
  EXPECT_EQ(second.lines.size(), 1u);
  RecordSink::remove(record);
}

TEST(InteractionRecord, ATakeStartingLateGetsTheStartLineAndDeadEnginesGo) {
  auto exchange = std::make_shared<InteractionExchange>();
  auto kept = makeEngine(testItem("kit:t/kalan"), countingScript(), false, recordingParts(exchange));
  auto gone = makeEngine(testItem("kit:t/giden"), countingScript(), false, recordingParts(exchange));
  const InteractionEngine* goneRaw = gone.get();
  EXPECT_FALSE(kept->startRecord());  // no take: no line is even built
  // A job still on the queue could hold a reference to the engine. Once the queue is drained,
  // reset can release it for good.
  gone->queue().sync([] {});
  gone.reset();
  RecordSink sink;
  const auto live = sink.install(exchange->record);
  EXPECT_TRUE(std::find(live.begin(), live.end(), kept) != live.end());
  // The raw pointer is used only for comparison and is never dereferenced, as its engine may be
  // gone.
  for (const auto& e : live) EXPECT_NE(e.get(), goneRaw);
  // startRecord returns the line without sending it to the sink. That is why the count below is
  // three and does not include the start.
  const auto start = kept->startRecord();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->op, QStringLiteral("start"));
  EXPECT_EQ(start->key, QStringLiteral("ix:test"));
  EXPECT_EQ(start->item, QStringLiteral("kit:t/kalan"));
  EXPECT_EQ(start->seed, kept->seed());
  EXPECT_TRUE(start->place);
  // Inputs, a move and the stop follow while the take listens.
  kept->recordInput(QStringLiteral("action"), {QStringLiteral("bitir")});
  kept->setPlace(InteractionPlace{QStringLiteral("topLeft"), 0.3, 0.4, 0.03});
  // The count is checked without waiting for the queue, so the stop line must have been handed
  // over by the time stop returns.
  kept->stop();
  RecordSink::remove(exchange->record);
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(sink.lines[0].run.op, QStringLiteral("in"));
  // The arguments are stored as one compact JSON array, even when there is only a single one.
  EXPECT_EQ(sink.lines[0].run.args, QStringLiteral("[\"bitir\"]"));
  EXPECT_EQ(sink.lines[1].run.op, QStringLiteral("place"));
  EXPECT_EQ(sink.lines[2].run.op, QStringLiteral("stop"));
}

// A run begins as its script starts, however long making its engine took:
// the take's start line and the first view stand at that moment, and the
// view fits the box of its place, so the program and the take's replay show
// the same first picture.
TEST(InteractionRecord, ARunBeginsAsItsScriptStarts) {
  FakeMediaClock clock(100);
  auto exchange = std::make_shared<InteractionExchange>();
  RecordSink sink;
  (void)sink.install(exchange->record);
  InteractionEngine::Parts parts = recordingParts(exchange);
  parts.threeLayers = nullptr;
  // Simulates a slow preparation of five seconds. The clock starts at 100, so the script begins at
  // 105, and the start line must carry that time and not the time of creation.
  parts.beforeThreeBoot = [&clock] { clock.advance(5); };
  InteractionItem item = testItem("kit:t/gec");
  item.three = true;
  auto e = makeEngine(item,
                      QStringLiteral("function start(s) {} function view(b) { return {nodes: [{id: 'bg', type: 'rect',"
                                     " x: 0, y: 0, w: 10, h: 10, fill: '#FFFFFF'}], data: {at: S.time, w: b.w, h: b.h}}; }"),
                      false, parts);
  e->queue().sync([] {});
  RecordSink::remove(exchange->record);
  ASSERT_FALSE(sink.lines.empty());
  EXPECT_EQ(sink.lines[0].run.op, QStringLiteral("start"));
  EXPECT_EQ(sink.lines[0].time, 105);
  const QVariantMap first = dataOf(*e);
  EXPECT_EQ(first.value("at").toDouble(), 0) << "the script's time starts with it";
  // Laid out for its place's box, before any frame has handed one.
  const QRect box = item.place.rect(1920, 1080);
  EXPECT_EQ(first.value("w").toDouble(), box.width());
  EXPECT_EQ(first.value("h").toDouble(), box.height());
  // The first view is stamped with the script's start, so a moment before 105 shows no nodes and
  // one shortly after shows them.
  EXPECT_TRUE(e->wide().nodes(104.9).empty());
  EXPECT_FALSE(e->wide().nodes(105.3).empty());
  // A tick that runs late still stands at its own moment on the run's grid.
  clock.advance(0.13);
  // The tick runs 0.13 seconds after the start but reports 0.1, the last step of the tick grid.
  EXPECT_NEAR(dataOf(*e).value("at").toDouble(), 0.1, 1e-9);
  e->stop();
}

}  // namespace
}  // namespace pellavo::interaction


namespace pellavo::interaction {
namespace {

// A take recorded while a run is on: its log holds the run's start, its
// inputs, its moves and its stop; after the take nothing more is written.
TEST(InteractionTakes, ATakeRecordsTheRunsThatAreOn) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Kayıt"));
  auto exchange = std::make_shared<InteractionExchange>();
  // The run is on before the take exists, so its start line has to come from attachInteractionRuns
  // and not from the engine's own registration.
  auto run = makeEngine(testItem("kit:t/kayit"), countingScript(), false, recordingParts(exchange));
  auto take = Take::init(folder, QStringLiteral("Kayıt"), false, {1920, 1080}, false);
  ASSERT_TRUE(take);
  // Started before the attach, which hands the take the run's start line straight away.
  take->start({});
  const std::function<void()> detach = attachInteractionRuns(exchange, take);
  run->recordInput(QStringLiteral("action"), {QStringLiteral("bitir")});
  run->setPlace(InteractionPlace{QStringLiteral("topLeft"), 0.3, 0.4, 0.03});
  // Stopped before detach, so that the stop line still finds the sink.
  run->stop();
  detach();
  EXPECT_FALSE(exchange->record.listening());
  std::atomic<bool> done{false};
  take->stop(0, [&](const Result<QString>&) { done = true; });
  // The take finishes asynchronously and reports through the callback. The folder is opened for
  // reading only after that, so the log is complete.
  ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
  auto reader = TakeReader::open(folder, false);
  ASSERT_TRUE(reader) << reader.failure().message.toStdString();
  std::vector<QString> ops;
  for (const auto& [time, line] : (*reader)->runs()) {
    EXPECT_EQ(line.key, QStringLiteral("ix:test"));
    ops.push_back(line.op);
  }
  // The order matters as well as the content: the start must come first although the take began
  // after the run.
  EXPECT_EQ(ops, (std::vector<QString>{"start", "in", "place", "stop"}));
}

}  // namespace
}  // namespace pellavo::interaction
