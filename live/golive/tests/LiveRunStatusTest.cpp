// The running stream's status lines from publisher reports, the time-limit
// notes, the health pass, the figures poll with its subscriber and follower
// events, the Kick title check, chat audiences and chat reader starts.

#include "platforms/chatmessage/ChatMessage.h"
#include "live/golive/tests/RunTestSupport.h"
#include "platforms/webapi/KeyGuide.h"
#include "output/encoder/LiveEncoder.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::test::LogCapture;
using pellavo::test::RunFixture;
using pellavo::testing::StandInReply;
using State = RTMPPublisher::State;

namespace {

using Step = std::variant<State, double>;  // a report, or seconds passing

// The tests put this publisher into the broadcast's map to mark a destination as being sent to.
// They feed its state reports by hand, so no server has to answer at the address.
std::shared_ptr<RTMPPublisher> idlePublisher(Platform p) {
  return RTMPPublisher::create(toString(p), QStringLiteral("rtmp://127.0.0.1:9/live"), QStringLiteral("k"), nullptr);
}

// Each row plays a series of reports and pauses against a new fixture and looks at the entry that
// results. A Live report counts only after it has held for a while: half a second is too short,
// one second is enough.
TEST(GoLiveStatus, PublisherReportsBecomeStatusLines) {
  // The expected texts are Turkish, and the hint below is read from the key guide, so the language
  // is set before the first text is fetched.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const QString instagramHint = keyGuide(Platform::instagram)->afterStart.value();
  struct Case {
    const char* name;
    Platform platform;
    std::vector<Step> steps;
    QString text;
    bool ok;
    bool failed;
    std::optional<QString> note;
    // Whether the entry was ok at some moment of the run, which the final state alone cannot tell.
    bool everOk;
  };
  // In "refused after confirming" each Live lasts 0.2 seconds before the next report. The closing
  // pause of 2 seconds shows that no earlier confirmation is still waiting to turn the line live
  // after the failure.
  const Case cases[] = {
      {"connecting", Platform::custom, {State{RTMPPublisher::Connecting{}}}, "Bağlanıyor…", false, false, {}, false},
      {"live once it holds", Platform::custom, {State{RTMPPublisher::Live{}}, 1.0}, "Yayında", true, false, {}, true},
      {"a confirmation not yet held", Platform::custom, {State{RTMPPublisher::Live{}}, 0.5}, "Bağlanıyor…", false,
       false, {}, false},
      // A server that confirms and drops the publish refuses it: never shown as live.
      {"refused after confirming", Platform::custom,
       {State{RTMPPublisher::Live{}}, 0.2, State{RTMPPublisher::Retrying{1, "kapandı"}}, State{RTMPPublisher::Live{}},
        0.2, State{RTMPPublisher::Failed{"Sunucu yayını kabul etmedi; yayın anahtarını kontrol et"}}, 2.0},
       "Sunucu yayını kabul etmedi; yayın anahtarını kontrol et", false, true, {}, false},
      {"failure then reconnecting keeps failed", Platform::custom,
       {State{RTMPPublisher::Failed{"Yayın izni yok"}}, State{RTMPPublisher::Retrying{2, "kopuk"}}},
       "Yeniden bağlanıyor (2) · kopuk", false, true, {}, false},
      {"reaching the air clears failed", Platform::custom,
       {State{RTMPPublisher::Failed{"Yayın izni yok"}}, State{RTMPPublisher::Live{}}, 1.0}, "Yayında", true, false, {},
       true},
      {"stop keeps the text", Platform::custom, {State{RTMPPublisher::Live{}}, 1.0, State{RTMPPublisher::Stopped{}}},
       "Yayında", false, false, {}, true},
      {"manual X", Platform::x, {State{RTMPPublisher::Live{}}, 1.0},
       "Görüntü gidiyor · X Live Studio'dan yayını başlat", true, false, {}, true},
      {"after-start hint", Platform::instagram, {State{RTMPPublisher::Live{}}, 1.0}, "Görüntü gidiyor", true, false,
       instagramHint, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.manual(c.platform, "rtmp://127.0.0.1/live", "k");
    f.center->broadcast().setStatusEntry(c.platform, LiveStatus::preparing());
    bool everOk = false;
    // Listening to each change catches a short spell of ok that a later report takes back, as a
    // look at the end would miss it.
    QObject::connect(&f.center->broadcast(), &LiveBroadcast::statusChanged, [&] {
      // The entry is looked for first because at() throws when the platform has none.
      if (f.center->broadcast().status().count(c.platform)) everOk = everOk || f.center->broadcast().status().at(c.platform).ok;
    });
    for (const Step& step : c.steps) {
      // A step is either a report, handed on as if a publisher had sent it, or a number of seconds
      // by which the clock moves.
      if (const auto* s = std::get_if<State>(&step)) f.center->broadcast().publisherStateChanged(c.platform, *s);
      else f.clock.advance(std::get<double>(step));
    }
    const LiveStatus& s = f.center->broadcast().status().at(c.platform);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.ok, c.ok);
    EXPECT_EQ(s.failed, c.failed);
    EXPECT_EQ(s.note, c.note);
    EXPECT_EQ(everOk, c.everOk);
    // The summary goes by the whole run. A destination stopped after being live is still listed as
    // live although its ok is false by then, and a failed one is listed as failed even while it is
    // reconnecting.
    const LiveBroadcast::RunSummary summary = f.center->broadcast().runSummary();
    EXPECT_EQ(summary.failed.contains(c.platform), c.failed);
    EXPECT_EQ(summary.live.contains(c.platform), c.everOk && !c.failed);
  }
}

// Three separate rules on one fixture: a report does not create an entry, going live applies the
// key guide, and the tall stream's line stays out of it until it has a text.
TEST(GoLiveStatus, ReportsWithoutAnEntryAndKeyGuideSideEffects) {
  RunFixture f;
  // No entry: nothing is created.
  f.center->broadcast().publisherStateChanged(Platform::rumble, RTMPPublisher::Live{});
  // Gives the Live report time to hold, so that a delayed update would have shown itself as well.
  f.clock.advance(1);
  EXPECT_FALSE(f.center->broadcast().status().count(Platform::rumble));
  // A one-stream key is spent once live; the page link of the guide is set.
  PlatformAccount& tiktok = f.manual(Platform::tiktok, "rtmp://127.0.0.1/live", "k");
  LiveStatus entry = LiveStatus::preparing();
  // An old link is put in so that the test can see it being replaced, or cleared if the guide has
  // no page.
  entry.link = QUrl("https://eski.example/");
  f.center->broadcast().setStatusEntry(Platform::tiktok, entry);
  f.center->broadcast().publisherStateChanged(Platform::tiktok, RTMPPublisher::Live{});
  f.clock.advance(1);
  const std::optional<KeyGuide> guide = keyGuide(Platform::tiktok);
  // Compared with the guide itself and not with a fixed value, so the test keeps to the rule if
  // the guide changes.
  EXPECT_EQ(tiktok.keySpent(), guide->perStream);
  EXPECT_EQ(f.center->broadcast().status().at(Platform::tiktok).link,
            guide->page ? std::optional<QUrl>(guide->page->url) : std::nullopt);
  // The tall stream's line moves only once it has a text.
  f.center->broadcast().setStatusEntry(Platform::youtube, LiveStatus::preparing());
  f.center->broadcast().verticalStateChanged(RTMPPublisher::Live{});
  // No text means that no tall stream was set up, so a report about one must not bring up a line
  // for it.
  EXPECT_FALSE(f.center->broadcast().status().at(Platform::youtube).verticalText);
  // With a text in place the entry has a tall stream, and the failure reported next is taken over
  // into its text and flag.
  f.center->broadcast().updateStatus(Platform::youtube, [](LiveStatus& s) { s.verticalText = "Bağlanıyor…"; });
  f.center->broadcast().verticalStateChanged(RTMPPublisher::Failed{"Yayın izni yok"});
  EXPECT_EQ(f.center->broadcast().status().at(Platform::youtube).verticalText, "Yayın izni yok");
  EXPECT_TRUE(f.center->broadcast().status().at(Platform::youtube).verticalFailed);
}

// Removing a destination depends on the phase and on whether it has a publisher. The last one
// being sent to must stay, or the stream would go on with nowhere to go.
TEST(GoLiveStatus, TheLastDestinationStaysAndAFailedOneIsCleared) {
  RunFixture f;
  f.center->broadcast().setPhase(LivePhase::live());
  // Custom is the only destination with a publisher, which makes it the last one.
  f.center->broadcast().publishers[Platform::custom] = idlePublisher(Platform::custom);
  f.center->broadcast().setStatusEntry(Platform::custom, LiveStatus::preparing());
  LiveStatus failed;
  failed.text = "Sunucu adresi geçersiz";
  failed.failed = true;
  // Rumble failed before it got a publisher, so there is nothing to stop and its entry can simply
  // be cleared.
  f.center->broadcast().setStatusEntry(Platform::rumble, failed);
  finish(f.center->broadcast().removeDestination(Platform::custom));
  EXPECT_TRUE(f.center->broadcast().publishers.count(Platform::custom));
  EXPECT_TRUE(f.center->broadcast().status().count(Platform::custom));
  finish(f.center->broadcast().removeDestination(Platform::rumble));
  EXPECT_FALSE(f.center->broadcast().status().count(Platform::rumble));
  // Not live: nothing is removed.
  f.center->broadcast().setStatusEntry(Platform::rumble, failed);
  // The same failed entry that was cleared while live must stay once the stream is ending.
  f.center->broadcast().setPhase(LivePhase::ending());
  finish(f.center->broadcast().removeDestination(Platform::rumble));
  EXPECT_TRUE(f.center->broadcast().status().count(Platform::rumble));
  f.center->broadcast().setPhase(LivePhase::idle());
}

// The start time is moved, not the clock, so each row sees exactly its number of seconds gone by.
// Together the rows cover the after-start hint, the warning before the limit and the note once it
// has passed.
TEST(GoLiveStatus, TimeLimitNotesFollowTheBroadcastClock) {
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  const QString hint = keyGuide(Platform::instagram)->afterStart.value();
  struct Case {
    int64_t seconds;
    std::optional<QString> note;
    QString text;
  };
  // The hint ends at exactly 5 minutes and the warning begins at exactly 50, with 60 - 50 = 10
  // minutes left. At 59:30 there are 30 seconds left, which are shown as 1 minute and not as 0.
  const Case cases[] = {
      {4 * 60 + 59, hint, "Görüntü gidiyor"},
      {5 * 60, std::nullopt, "Yayında"},
      {49 * 60, std::nullopt, "Yayında"},
      {50 * 60, "Instagram yayını 10 dakika sonra süre sınırına gelir (1 saat)", "Yayında"},
      {59 * 60 + 30, "Instagram yayını 1 dakika sonra süre sınırına gelir (1 saat)", "Yayında"},
      {61 * 60, "Instagram süre sınırı doldu (1 saat); yayın orada bitmiş olabilir", "Yayında"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    RunFixture f;
    f.manual(Platform::instagram, "rtmp://127.0.0.1/live", "k");
    f.center->broadcast().setStatusEntry(Platform::instagram, LiveStatus::preparing());
    f.center->broadcast().publishers[Platform::instagram] = idlePublisher(Platform::instagram);
    f.center->broadcast().publisherStateChanged(Platform::instagram, RTMPPublisher::Live{});
    // The destination has to be live first, as the hint and its text are put in place when the
    // Live report has held.
    f.clock.advance(1);
    // Set after the clock has moved, so that the second spent above does not add to the elapsed
    // time.
    f.center->broadcast().setStartedAt(f.clock.wallNow().addSecs(-c.seconds));
    f.center->broadcast().checkTimeLimits();
    EXPECT_EQ(f.center->broadcast().status().at(Platform::instagram).note, c.note);
    EXPECT_EQ(f.center->broadcast().status().at(Platform::instagram).text, c.text);
  }
  // Not started yet: nothing moves.
  RunFixture f;
  f.center->broadcast().setStatusEntry(Platform::facebook, LiveStatus::preparing());
  f.center->broadcast().publishers[Platform::facebook] = idlePublisher(Platform::facebook);
  f.center->broadcast().checkTimeLimits();
  // No start time was set on this fixture. The whole entry is compared, so a change in any
  // compared field would show.
  EXPECT_EQ(f.center->broadcast().status().at(Platform::facebook), LiveStatus::preparing());
}

// The passes are called directly with their numbers and no time goes by, so the minute is counted
// in passes here.
TEST(GoLiveStatus, HealthPassWritesFiguresAndOneLineAMinute) {
  RunFixture f;
  LogCapture log;
  f.center->broadcast().publishers[Platform::youtube] = idlePublisher(Platform::youtube);
  f.center->broadcast().publishers[Platform::kick] = idlePublisher(Platform::kick);
  // Kick has an entry and YouTube has none, though both have publishers. The figures must be
  // written to the one and must not create the other.
  f.center->broadcast().setStatusEntry(Platform::kick, LiveStatus::preparing());
  f.center->broadcast().encoder = LiveEncoder::create({LiveEncoderSettings{1280, 720, 30, 3000, 128}});
  int64_t baseline = 0;
  EXPECT_EQ(f.center->broadcast().networkDropped(), std::nullopt) << "before the first pass";
  // Going one pass beyond sixty shows that the log line is written once and not again on the pass
  // right after it.
  for (int64_t pass = 1; pass <= 61; ++pass) f.center->broadcast().healthPass(pass, baseline);
  EXPECT_EQ(f.center->broadcast().networkDropped(), 0) << "the frame engine's figure, over every publisher";
  EXPECT_EQ(log.count("[yayın] sağlık: "), 1);
  // YouTube was put in first, yet the line begins with Kick, so its order is not that of
  // insertion.
  EXPECT_TRUE(log.contains("[yayın] sağlık: kick 0 kbps, atılan 0, yeniden bağlanma 0 · youtube 0 kbps, atılan 0, "
                           "yeniden bağlanma 0 · kodlayıcı "))
      << log.text().toStdString();
  // No entry for YouTube: none is made.
  EXPECT_FALSE(f.center->broadcast().status().count(Platform::youtube));
  EXPECT_EQ(f.center->broadcast().status().at(Platform::kick).kbps, 0);
  f.center->broadcast().encoder.reset();
}

// Runs the real loop on the fixture's clock, where the test above calls the passes by hand. The
// meter hook is called once a pass and serves as the counter.
TEST(GoLiveStatus, HealthLoopRunsEverySecondOfTheClockUntilCancelled) {
  RunFixture f;
  LogCapture log;
  int samples = 0;
  f.center->broadcast().runServices.meterSample = [&](LiveCenter&) { ++samples; };
  f.center->broadcast().publishers[Platform::kick] = idlePublisher(Platform::kick);
  f.center->broadcast().encoder = LiveEncoder::create({LiveEncoderSettings{1280, 720, 30, 3000, 128}});
  f.center->broadcast().startLiveWatchers();
  // The first sample comes before any time has passed, so 59 steps of a second lead to 60 samples.
  // Each step waits for the pass before it; moving the clock too early could make the loop miss a
  // second.
  for (int second = 1; second < 60; ++second) {
    ASSERT_TRUE(RunFixture::settle([&] { return samples == second; })) << second;
    f.clock.advance(1);
  }
  ASSERT_TRUE(RunFixture::settle([&] { return samples == 60; }));
  // Sixty passes have run, and the minute's line has been written exactly once.
  EXPECT_EQ(log.count("[yayın] sağlık: kick 0 kbps"), 1);
  f.center->broadcast().statsTask->cancel();
  f.center->broadcast().viewerTask->cancel();
  // Both loops end: nothing waits on the clock any more.
  ASSERT_TRUE(RunFixture::settle([&] { return f.clock.pending() == 0; }));
  // More time passes after the cancel, to show that the sample count stays at 60.
  f.clock.advance(5);
  EXPECT_EQ(samples, 60);
  f.center->broadcast().encoder.reset();
}

// Three polls in a row: the first sets the baseline, the second brings one new subscriber and a
// failed read, and the third fails again to show that the log does not repeat itself.
TEST(GoLiveStatus, FiguresAddTheTallBroadcastAndAnnounceOnlyNewSubscribers) {
  RunFixture f;
  LogCapture log;
  f.signIn(Platform::youtube);
  f.center->broadcast().youtubeBroadcast = "genis";
  f.center->broadcast().youtubeVerticalBroadcast = "dikey";
  f.yt.videoSnippets.insert("genis", QJsonObject{{"title", "A"}});
  f.yt.videoSnippets.insert("dikey", QJsonObject{{"title", "B"}});
  f.center->broadcast().setStatusEntry(Platform::youtube, LiveStatus::preparing());
  // Builds a subscriptions reply with the given ids in order; each name is made from its id, so
  // "f" is called "Ad f".
  const auto subscribers = [](QStringList ids) {
    QJsonArray items;
    for (const QString& id : ids)
      items.append(QJsonObject{{"id", id}, {"subscriberSnippet", QJsonObject{{"title", "Ad " + id}}}});
    return StandInReply{200, pellavo::testing::jsonBody(QJsonObject{{"items", items}}), {}};
  };
  f.yt.queue("GET", "/youtube/v3/subscriptions", subscribers({"a", "b", "c", "d", "e"}));
  finish(f.center->broadcast().refreshFigures());
  const LiveStatus& s = f.center->broadcast().status().at(Platform::youtube);
  // The wide and the tall broadcast report the same figures, so each sum is double: 2 * 1234 =
  // 2468 viewers.
  EXPECT_EQ(s.viewers, 2 * 1234);
  EXPECT_EQ(s.views, 2 * 1520);
  EXPECT_EQ(s.likes, 2 * 87);
  // The five subscribers of the first read were there already, so they are remembered and not
  // announced.
  EXPECT_TRUE(f.hooks.posted.empty());

  // Of these three, "a" and "b" are known from the first read, which leaves "f" as the only one to
  // announce.
  f.yt.queue("GET", "/youtube/v3/subscriptions", subscribers({"f", "a", "b"}));
  // One failure is queued, so the wide broadcast's read fails and the tall one's still gets its
  // ordinary answer.
  f.yt.queue("GET", "/youtube/v3/videos", StandInReply{500, R"({"error":{"message":"kota"}})", {}});
  finish(f.center->broadcast().refreshFigures());
  ASSERT_EQ(f.hooks.posted.size(), 1u);
  EXPECT_EQ(f.hooks.posted[0].id, "yt-sub-f");
  EXPECT_EQ(f.hooks.posted[0].author, "Ad f");
  // The tall broadcast's read alone does not replace the failed wide one.
  EXPECT_EQ(f.center->broadcast().status().at(Platform::youtube).viewers, 2 * 1234);
  f.yt.queue("GET", "/youtube/v3/videos", StandInReply{500, R"({"error":{"message":"kota"}})", {}});
  finish(f.center->broadcast().refreshFigures());
  // Two polls have failed by now, but the log has one line, so a lasting fault does not fill it
  // every time.
  EXPECT_EQ(log.count("[yayın:youtube] izleyici sayısı alınamadı: "), 1);
}

// The follower count is read first, and its rise decides how many followers are fetched. Every
// second call does nothing, so the five calls here do their work on the first, third and fifth.
TEST(GoLiveStatus, XFollowersAreAnnouncedNewestLastAndAtMostFiveAtATime) {
  RunFixture f;
  f.signIn(Platform::x);
  f.center->broadcast().setXBroadcast(QStringLiteral("yayin-x"));
  // Queues the next answer to the profile request with the given follower count.
  const auto count = [&](int n) {
    f.x.queue("GET", "/2/users/me",
              StandInReply{200, pellavo::testing::jsonBody(QJsonObject{
                                    {"data", QJsonObject{{"id", "1"}, {"public_metrics", QJsonObject{{"followers_count", n}}}}}}),
                           {}});
  };
  // The list has the newest follower at the front: 100 is the latest and 107 the oldest.
  for (int i = 0; i < 8; ++i) f.x.followers.append(QJsonObject{{"id", QString::number(100 + i)}, {"name", "T" + QString::number(i)}});
  count(1000);
  finish(f.center->broadcast().pollXFollowers());  // the baseline
  finish(f.center->broadcast().pollXFollowers());  // odd tick: nothing asked
  // Two calls but one request, which shows that the second call was skipped.
  EXPECT_EQ(f.x.requestsTo("GET", "/2/users/me").size(), 1u);
  count(1003);
  finish(f.center->broadcast().pollXFollowers());
  // The count rose from 1000 to 1003, so the first three of the list are announced, in reverse:
  // 102, 101, 100. The newest thus ends up last in the chat.
  ASSERT_EQ(f.hooks.posted.size(), 3u);
  EXPECT_EQ(f.hooks.posted[0].id, "x-follow-102");
  EXPECT_EQ(f.hooks.posted[2].id, "x-follow-100");
  EXPECT_TRUE(std::holds_alternative<ChatMessage::Follow>(f.hooks.posted[0].kind));
  finish(f.center->broadcast().pollXFollowers());
  // A rise of 17 is cut to five, so 100 to 104 are read. Three of them are known, and 103 and 104
  // bring the total to 3 + 2 = 5 messages.
  count(1020);
  finish(f.center->broadcast().pollXFollowers());
  // Counts the followers read and not the messages posted: 3 the first time and 5 the second.
  EXPECT_EQ(f.center->broadcast().xFollowReads, 8);
  EXPECT_EQ(f.hooks.posted.size(), 5u);  // 100 to 102 were announced already
}

// The check belongs to the run and not to the connection: it is started the first time Kick holds
// its place on the air, and a later drop and return must not start another.
TEST(GoLiveStatus, KickTitleIsCheckedOnceAfterReachingTheAir) {
  struct Case {
    const char* name;
    QString channelTitle;
    // How many times the title has to be set again: 0 if the channel already shows the wanted one.
    int updates;
    QString log;
  };
  const Case cases[] = {
      {"in place", "Akşam", 0, "[yayın] Kick başlığı yerinde"},
      {"empty", "", 1, "[yayın] Kick başlığı yeniden ayarlandı (önce: boş, şimdi: Akşam)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    LogCapture log;
    f.signIn(Platform::kick);
    f.kick.channel.insert("stream_title", c.channelTitle);
    f.center->broadcast().liveTitle = "Akşam";
    f.center->broadcast().setPhase(LivePhase::live());
    f.center->broadcast().publishers[Platform::kick] = idlePublisher(Platform::kick);
    f.center->broadcast().setStatusEntry(Platform::kick, LiveStatus::preparing());
    f.center->broadcast().publisherStateChanged(Platform::kick, RTMPPublisher::Live{});
    f.clock.advance(1);
    // The flag is set as soon as Live has held, before the check has sent anything, which is what
    // keeps the second Live below from starting another.
    EXPECT_TRUE(f.center->broadcast().kickTitleChecked);
    // Dropping and coming back does not check again.
    f.center->broadcast().publisherStateChanged(Platform::kick, RTMPPublisher::Retrying{1, "kopuk"});
    f.center->broadcast().publisherStateChanged(Platform::kick, RTMPPublisher::Live{});
    f.clock.advance(1);
    EXPECT_TRUE(f.kick.requests().isEmpty());  // waits 5 seconds first
    f.clock.advance(5);
    // The log line is written when the check is done, so waiting for it makes the request counts
    // below final.
    ASSERT_TRUE(log.waitFor(c.log)) << log.text().toStdString();
    EXPECT_EQ(f.kick.requestsTo("PATCH", "/public/v1/channels").size(), size_t(c.updates));
    // One read to see the title and, if it was set again, a second to confirm it; that second read
    // supplies the title after "şimdi".
    EXPECT_EQ(f.kick.requestsTo("GET", "/public/v1/channels").size(), size_t(1 + c.updates));
    f.center->broadcast().setPhase(LivePhase::idle());
  }
}

// The source is asked once a second whether it receives a picture. The broadcast is made as soon
// as it does, or without that after 30 checks, but not if the stream has ended in the meantime.
TEST(GoLiveStatus, XBroadcastIsCreatedOnceTheSourceReceivesOrAfterThirtyChecks) {
  struct Case {
    const char* name;
    bool active;
    bool stopWhileWaiting;
    // The check at which the waiting ends. In the stopped row it is the one that is no longer
    // made, so 2 requests are expected there and not 3.
    int checks;
    bool created;
  };
  const Case cases[] = {
      {"source receiving at once", true, false, 1, true},
      {"never receiving", false, false, 30, true},
      {"stream ended while waiting", false, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    PlatformAccount& x = f.signIn(Platform::x);
    f.x.sources.append({QStringLiteral("kaynak-x"), QStringLiteral("x-anahtar"), true, c.active});
    x.setSavedID(QStringLiteral("kaynak-x"));
    f.center->broadcast().setPhase(LivePhase::live());
    f.center->broadcast().publishers[Platform::x] = idlePublisher(Platform::x);
    f.center->broadcast().setStatusEntry(Platform::x, LiveStatus::preparing());
    // The task is kept running while the test moves the clock for it, and is finished only after
    // the last wait.
    auto task = f.center->broadcast().startXBroadcast(QStringLiteral("Akşam"));
    const auto checks = [&] { return static_cast<int>(f.x.requestsTo("GET", "/2/sources/kaynak-x").size()); };
    // Each round waits until check i has been made and the task is waiting on the clock, and then
    // lets a second pass. With an active source checks is 1 and the loop does not run at all.
    for (int i = 1; i < c.checks; ++i) {
      ASSERT_TRUE(RunFixture::settle([&] { return checks() == i && f.clock.pending() > 0; }));
      // The phase changes while the task is still waiting, in the round with i = 2, so it wakes up
      // to a stream that has ended.
      if (c.stopWhileWaiting && i == c.checks - 1) f.center->broadcast().setPhase(LivePhase::idle());
      f.clock.advance(1);
    }
    // After the thirtieth check the task waits once more. Without this last second finish would
    // wait for a clock that nobody moves.
    if (!c.active && !c.stopWhileWaiting) {
      ASSERT_TRUE(RunFixture::settle([&] { return checks() == c.checks && f.clock.pending() > 0; }));
      f.clock.advance(1);
    }
    finish(std::move(task));
    EXPECT_EQ(checks(), c.stopWhileWaiting ? c.checks - 1 : c.checks);
    EXPECT_EQ(f.center->broadcast().xBroadcast().has_value(), c.created);
    EXPECT_EQ(f.hooks.xBroadcasts.size(), c.created ? 1u : 0u);
    if (c.created) { EXPECT_EQ(f.center->broadcast().status().at(Platform::x).link->host(), "x.com"); }
    // Neither giving up the wait nor a stream that ended is a failure of the destination.
    EXPECT_FALSE(f.center->broadcast().status().at(Platform::x).failed);
    f.center->broadcast().setPhase(LivePhase::idle());
  }
}

// A change made for X is answered with a notice, whether it worked or not. One made for Twitch
// that fails goes to the log and the entry's note.
TEST(GoLiveStatus, ChatAudienceChangesReportTheirOutcome) {
  RunFixture f;
  LogCapture log;
  f.signIn(Platform::x);
  f.x.chatOptions.insert(QStringLiteral("yayin-x"), 0);
  finish(f.center->chats().setXChatAudience(QStringLiteral("yayin-x"), XChatAudience::off));
  ASSERT_EQ(f.hooks.notices.size(), 1u);
  // The second value of the pair marks an error: false for the change that worked and true for the
  // failed one below.
  EXPECT_EQ(f.hooks.notices[0], std::make_pair(QString("X sohbeti: Sohbet kapalı"), false));
  // Without a token the same call has to fail, which gives the error notice.
  f.center->destinations().account(Platform::x).setToken(std::nullopt);
  finish(f.center->chats().setXChatAudience(QStringLiteral("yayin-x"), XChatAudience::off));
  ASSERT_EQ(f.hooks.notices.size(), 2u);
  EXPECT_TRUE(f.hooks.notices[1].first.startsWith("X sohbet ayarı değişmedi: "));
  EXPECT_TRUE(f.hooks.notices[1].second);

  // Twitch: a failure goes to the log and the destination's note, no notice.
  PlatformAccount& tw = f.signIn(Platform::twitch);
  // The refusal's message and status make up the "yetki yok (403)" that both the log and the note
  // end with.
  f.twitch.queue("PATCH", "/helix/chat/settings", StandInReply{403, R"({"message":"yetki yok"})", {}});
  f.center->broadcast().setStatusEntry(Platform::twitch, LiveStatus::preparing());
  finish(f.center->chats().setTwitchChatAudience(tw, TwitchChatAudience::followers));
  EXPECT_TRUE(log.contains("[twitch] sohbet ayarı değişmedi: yetki yok (403)"));
  EXPECT_EQ(f.center->broadcast().status().at(Platform::twitch).note, "Sohbet ayarı değişmedi: yetki yok (403)");
  // Still the two notices from X.
  EXPECT_EQ(f.hooks.notices.size(), 2u);
}

// An account may use the shared app or one of the user's own. The choice decides which credentials
// the X reader is given and whether it goes through the relay.
TEST(GoLiveStatus, ChatReadersStartWithTheCredentialsOfTheAppInUse) {
  RunFixture f;
  LogCapture log;
  PlatformAccount& x = f.signIn(Platform::x);
  finish(f.center->chats().startXActivity(x));
  ASSERT_EQ(f.hooks.xReaders.size(), 1u);
  // With the shared app the reader gets neither a bearer nor a client secret and is sent to the
  // relay's address instead.
  EXPECT_TRUE(f.hooks.xReaders[0].bearer.isEmpty());
  EXPECT_FALSE(f.hooks.xReaders[0].clientSecret);
  ASSERT_TRUE(f.hooks.xReaders[0].relay);
  EXPECT_TRUE(f.hooks.xReaders[0].relay->endsWith("v1/x/activity"));

  // With an own app the reader gets that app's bearer, id and secret as they were entered, and no
  // relay.
  x.setOwnApp(true);
  x.setAppBearer(QStringLiteral("tasiyici"));
  x.setClientID(QStringLiteral("kendi-istemci"));
  x.setClientSecret(QStringLiteral("kendi-sir"));
  finish(f.center->chats().startXActivity(x));
  ASSERT_EQ(f.hooks.xReaders.size(), 2u);
  EXPECT_EQ(f.hooks.xReaders[1].bearer, "tasiyici");
  EXPECT_EQ(f.hooks.xReaders[1].clientID, "kendi-istemci");
  EXPECT_EQ(f.hooks.xReaders[1].clientSecret, "kendi-sir");
  EXPECT_FALSE(f.hooks.xReaders[1].relay);

  PlatformAccount& tw = f.signIn(Platform::twitch);
  // The saved id is handed to the reader as it is, which spares the request to /helix/users
  // checked below.
  tw.setSavedID(QStringLiteral("55"));
  finish(f.center->chats().startTwitchChat(tw));
  ASSERT_EQ(f.hooks.twitchReaders.size(), 1u);
  EXPECT_EQ(f.hooks.twitchReaders[0].first, "55");
  EXPECT_TRUE(f.twitch.requestsTo("GET", "/helix/users").isEmpty());
  // Without a token the start is given up with one log line, and the number of readers stays at 1.
  tw.setToken(std::nullopt);
  finish(f.center->chats().startTwitchChat(tw));
  EXPECT_EQ(log.count("[twitch] sohbet başlatılamadı: "), 1);
  EXPECT_EQ(f.hooks.twitchReaders.size(), 1u);
}

}  // namespace
