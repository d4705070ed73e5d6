// Preparing destinations on the stand-in platforms: the three ways to a
// YouTube broadcast, Twitch's category and retries, Kick's missing key, X's
// source, the manual path, and a stop while the preparations run.

#include "live/golive/LiveFormatting.h"
#include "live/golive/tests/RunTestSupport.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::test::LogCapture;
using pellavo::test::RunFixture;
using pellavo::testing::StandInReply;
using pellavo::testing::YouTubeStandIn;

namespace {

// The path is compared whole: the "planned" row below expects 0 requests to liveBroadcasts but 1
// to liveBroadcasts/bind. The count is cast to int so that it compares with the int columns of the
// case tables without a signed/unsigned mismatch.
int requests(const pellavo::testing::PlatformStandIn& s, const char* method, const char* path) {
  return static_cast<int>(s.requestsTo(method, path).size());
}

// The account's saved stream exists on the platform in all four rows, so server and key come out
// the same throughout. What differs is which broadcast is picked, how many requests that takes and
// what the log says.
TEST(GoLivePreparation, YouTubeFindsItsBroadcastByTakeOverPlanOrCreation) {
  struct Case {
    const char* name;
    bool running;            // a live broadcast is bound to the saved stream
    QString plannedStatus;   // a planned broadcast with this life-cycle status; empty: none
    QString expectBroadcast;
    QString expectLog;
    // Expected POSTs that create a broadcast: 1 when there is nothing to take over and no plan
    // that can still be started.
    int creations;
    // Expected bind requests. A running broadcast is already bound to the saved stream and needs
    // none, while a planned or new one has to be bound once.
    int binds;
  };
  // The second row has both a running broadcast and a ready plan, which fixes the order of
  // preference. In the last row the plan's status is "complete", so it is passed over and a new
  // broadcast is made as if there were no plan.
  const Case cases[] = {
      {"new", false, {}, "yayin-1", {}, 1, 1},
      {"take-over wins over a plan", true, "ready", "suren", "süren yayın devralındı (90 sn önce başlamış)", 0, 0},
      {"planned", false, "ready", "plan", "planlanan yayın başlatılıyor", 0, 1},
      {"planned but already over", false, "complete", "yayin-1", {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    LogCapture log;
    PlatformAccount& yt = f.signIn(Platform::youtube);
    yt.setSavedID(QStringLiteral("strm-kayitli"));
    f.yt.streams.append({QStringLiteral("strm-kayitli"), QStringLiteral("gizli-anahtar"), true});
    f.yt.rtmpsIngestion = QStringLiteral("rtmps://localhost:4443/live2");
    if (c.running) {
      YouTubeStandIn::Broadcast b;
      b.id = QStringLiteral("suren");
      b.boundStreamId = QStringLiteral("strm-kayitli");
      b.liveChatId = QStringLiteral("sohbet-suren");
      // Ninety seconds before the fixture clock's present, which is where the "90 sn önce" in the
      // expected log line comes from.
      b.actualStartTime = f.clock.wallNow().addSecs(-90).toString(Qt::ISODate);
      f.yt.broadcasts.append(b);
    }
    if (!c.plannedStatus.isEmpty()) {
      YouTubeStandIn::Broadcast b;
      b.id = QStringLiteral("plan");
      b.lifeCycleStatus = c.plannedStatus;
      b.liveChatId = QStringLiteral("sohbet-plan");
      f.yt.broadcasts.append(b);
      // The plan is remembered by its id, apart from the broadcast on the platform. It must be
      // forgotten after the preparation even when it was not used, as in the take-over row.
      f.center->plans().setPlannedYouTube(QStringLiteral("plan"));
    }
    // The test calls prepareIngest directly rather than through goLive, so it makes the status
    // entry itself; the link checked below is read from that entry.
    f.center->broadcast().setStatusEntry(Platform::youtube, LiveStatus::preparing());

    Result<IngestTarget> target = finish(f.center->broadcast().prepareIngest(yt, QStringLiteral("Akşam")));
    // A fatal check, because the lines below look inside the result and a failed one has no
    // target.
    ASSERT_TRUE(target) << target.failure().message.toStdString();
    EXPECT_EQ(target->server, "rtmps://localhost:4443/live2");
    EXPECT_EQ(target->key, "gizli-anahtar");
    EXPECT_EQ(f.center->broadcast().youtubeBroadcast, c.expectBroadcast);
    EXPECT_FALSE(f.center->plans().plannedYouTube());
    EXPECT_EQ(f.center->broadcast().status().at(Platform::youtube).link, QUrl("https://youtu.be/" + c.expectBroadcast));
    EXPECT_EQ(requests(f.yt, "POST", "/youtube/v3/liveBroadcasts"), c.creations);
    EXPECT_EQ(requests(f.yt, "POST", "/youtube/v3/liveBroadcasts/bind"), c.binds);
    // A resume time is set for the take-over alone; a planned or newly made broadcast leaves it
    // empty.
    EXPECT_EQ(f.center->broadcast().resumedAt().has_value(), c.running);
    if (!c.expectLog.isEmpty()) {
      EXPECT_TRUE(log.contains("[yayın:youtube] " + c.expectLog)) << log.text().toStdString();
    }
    ASSERT_EQ(f.hooks.youtubeChats.size(), 1u);
    // The chat must belong to the broadcast that was picked. In the take-over row a plan with its
    // own chat exists too, so the running case is tested first.
    const QString chat = c.running ? "sohbet-suren" : c.expectBroadcast == "plan" ? "sohbet-plan" : "sohbet-1";
    EXPECT_EQ(f.hooks.youtubeChats[0], QStringList{chat});
  }
}

// Two runs of the same wide preparation. In the first the account has no tall stream saved, so one
// has to be made; in the second the saved tall stream is the wide one. The wide target succeeds in
// both, so trouble with the tall side does not fail the destination.
TEST(GoLivePreparation, YouTubeTallBroadcastIsMadeApartOrRefusedWhenItWouldShareTheWideStream) {
  for (bool sameStream : {false, true}) {
    SCOPED_TRACE(sameStream ? "same stream" : "own stream");
    RunFixture f;
    PlatformAccount& yt = f.signIn(Platform::youtube);
    yt.setDual(true);
    f.center->setFormat(OutputFormat::both);
    yt.setSavedID(QStringLiteral("strm-genis"));
    f.yt.streams.append({QStringLiteral("strm-genis"), QStringLiteral("genis-anahtar"), true});
    // Forces the clash: both saved ids now name one stream, which would send the wide and the tall
    // picture to the same key.
    if (sameStream) yt.setVerticalID(QStringLiteral("strm-genis"));
    f.center->broadcast().setStatusEntry(Platform::youtube, LiveStatus::preparing());
    Result<IngestTarget> target = finish(f.center->broadcast().prepareIngest(yt, QStringLiteral("Akşam")));
    ASSERT_TRUE(target) << target.failure().message.toStdString();
    EXPECT_EQ(target->key, "genis-anahtar");
    const LiveStatus& s = f.center->broadcast().status().at(Platform::youtube);
    ASSERT_EQ(f.hooks.youtubeChats.size(), 1u);
    if (sameStream) {
      EXPECT_FALSE(f.center->broadcast().youtubeVerticalTarget);
      // The clashing id is dropped from the account and not kept for the next preparation.
      EXPECT_FALSE(yt.verticalID());
      EXPECT_TRUE(s.verticalFailed);
      // The tall side's failure has its own text and flag in the entry, apart from those of the
      // wide stream.
      EXPECT_TRUE(s.verticalText->startsWith("Açılamadı: dikey akış yatayınkiyle aynı çıktı"));
      // Without a tall broadcast there is one chat to read, the wide one's.
      EXPECT_EQ(f.hooks.youtubeChats[0].size(), 1);
    } else {
      ASSERT_TRUE(f.center->broadcast().youtubeVerticalTarget);
      EXPECT_NE(f.center->broadcast().youtubeVerticalTarget->key, "genis-anahtar");
      EXPECT_TRUE(yt.verticalID());
      // The newly made stream is saved on the account, and it must differ from the wide one.
      EXPECT_NE(*yt.verticalID(), "strm-genis");
      EXPECT_EQ(s.verticalText, "Bağlanıyor…");
      EXPECT_EQ(s.verticalLink, QUrl("https://youtu.be/" + *f.center->broadcast().youtubeVerticalBroadcast));
      // The wide broadcast's chat first, then the tall one's.
      EXPECT_EQ(f.hooks.youtubeChats[0],
                (QStringList{"sohbet-1", "sohbet-" + f.center->broadcast().youtubeVerticalBroadcast->section('-', 1)}));
    }
  }
}

// Creating and binding are two requests, so a refused bind leaves a broadcast that exists but has
// no stream. The preparation must fail, remove that broadcast again and not remember its id.
TEST(GoLivePreparation, ABroadcastThatCannotBeBoundIsDeleted) {
  RunFixture f;
  PlatformAccount& yt = f.signIn(Platform::youtube);
  f.yt.queue("POST", "/youtube/v3/liveBroadcasts/bind",
             YouTubeStandIn::error(403, QStringLiteral("liveStreamingNotEnabled"), QStringLiteral("Not enabled")));
  Result<IngestTarget> target = finish(f.center->broadcast().prepareIngest(yt, QStringLiteral("Akşam")));
  ASSERT_FALSE(target);
  ASSERT_EQ(requests(f.yt, "DELETE", "/youtube/v3/liveBroadcasts"), 1);
  // The list held nothing before the test, so an empty list means that the DELETE named the
  // broadcast just made.
  EXPECT_TRUE(f.yt.broadcasts.isEmpty());
  EXPECT_FALSE(f.center->broadcast().youtubeBroadcast);
}

// A refusal of the tags or a title that Twitch keeps must not fail the preparation. The target is
// returned in all three rows, and the trouble ends up in the entry's note.
TEST(GoLivePreparation, TwitchSendsTheMatchingCategoryAndFallsBackWithoutTags) {
  struct Case {
    const char* name;
    bool refuseTags;
    QString keepTitle;
    QString gameID;
    // The note expected on the status entry; no value means that Twitch took everything as sent.
    std::optional<QString> note;
    int patches;
  };
  const Case cases[] = {
      {"accepted", false, {}, "2", std::nullopt, 1},
      {"tags refused", true, {}, "2", "Twitch etiketleri ya da dili kabul etmedi: Invalid tag", 2},
      {"title kept by Twitch", false, "Eski başlık", "2", "Twitch başlığı \"Eski başlık\" olarak kaldı", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    PlatformAccount& tw = f.signIn(Platform::twitch);
    // The typed name has outer spaces and lower case. It must still find "JUST CHATTING" with id
    // 2, and not the longer "Just Chatting Extra", which comes first in the results.
    f.center->setTwitchCategory(QStringLiteral(" just chatting "));
    f.center->setTags({QStringLiteral("sohbet")});
    f.twitch.categories = QJsonArray{QJsonObject{{"id", "1"}, {"name", "Just Chatting Extra"}},
                                     QJsonObject{{"id", "2"}, {"name", "JUST CHATTING"}}};
    f.twitch.keepTitle = c.keepTitle;
    // One refusal is queued, so the first PATCH gets the 400 and the second, sent without tags,
    // gets the ordinary answer. That makes the 2 expected patches.
    if (c.refuseTags)
      f.twitch.queue("PATCH", "/helix/channels",
                     StandInReply{400, R"({"error":"Bad Request","status":400,"message":"Invalid tag"})", {}});
    f.center->broadcast().setStatusEntry(Platform::twitch, LiveStatus::preparing());

    Result<IngestTarget> target = finish(f.center->broadcast().prepareIngest(tw, QStringLiteral("Akşam")));
    ASSERT_TRUE(target) << target.failure().message.toStdString();
    EXPECT_EQ(target->server, defaultIngestServer(Platform::twitch, f.center->environment().settings()));
    EXPECT_EQ(target->key, "live_55_gizli");
    EXPECT_EQ(tw.savedID(), "55");
    EXPECT_EQ(tw.channelSlug(), "kanal");
    const auto patches = f.twitch.requestsTo("PATCH", "/helix/channels");
    ASSERT_EQ(patches.size(), size_t(c.patches));
    EXPECT_EQ(pellavo::testing::PlatformStandIn::json(patches.front()).value("game_id").toString(), c.gameID);
    EXPECT_TRUE(pellavo::testing::PlatformStandIn::json(patches.front()).contains("tags"));
    // This has an effect in the refused row alone, where the last PATCH must carry no tags. In the
    // other rows refuseTags is false and the check holds whatever was sent.
    EXPECT_FALSE(pellavo::testing::PlatformStandIn::json(patches.back()).contains("tags") && c.refuseTags);
    const LiveStatus& s = f.center->broadcast().status().at(Platform::twitch);
    EXPECT_EQ(s.note, c.note);
    EXPECT_EQ(s.link, QUrl("https://www.twitch.tv/kanal"));
  }
}

// The title and the link do not depend on the key, so they are set although the preparation fails
// in the end.
TEST(GoLivePreparation, KickWithoutAKeyFailsAfterSettingTitleAndLink) {
  RunFixture f;
  PlatformAccount& kick = f.signIn(Platform::kick);
  // toObject() gives a copy, so the object without its key has to be put back into the channel
  // before it has an effect.
  QJsonObject stream = f.kick.channel.value("stream").toObject();
  stream.remove("key");
  f.kick.channel.insert("stream", stream);
  f.center->broadcast().setStatusEntry(Platform::kick, LiveStatus::preparing());
  Result<IngestTarget> target = finish(f.center->broadcast().prepareIngest(kick, QStringLiteral("Akşam")));
  ASSERT_FALSE(target);
  // The message names the permission that reading the key needs, so the user can see what to
  // grant.
  EXPECT_TRUE(target.failure().message.startsWith("Kick yayın anahtarı alınamadı (izin: streamkey:read)"));
  EXPECT_EQ(f.kick.requestsTo("PATCH", "/public/v1/channels").size(), 1u);
  EXPECT_EQ(kick.channelSlug(), "deniz");
  EXPECT_EQ(f.center->broadcast().status().at(Platform::kick).link->path(), "/deniz");
}

// Three cases share one fixture: X prepared twice, a typed address, and a YouTube account without
// a token.
TEST(GoLivePreparation, XKeepsItsSourceAndManualDestinationsAskNothing) {
  RunFixture f;
  PlatformAccount& x = f.signIn(Platform::x);
  Result<IngestTarget> first = finish(f.center->broadcast().prepareIngest(x, QStringLiteral("Akşam")));
  ASSERT_TRUE(first) << first.failure().message.toStdString();
  ASSERT_TRUE(x.savedID());
  const QString source = *x.savedID();
  Result<IngestTarget> second = finish(f.center->broadcast().prepareIngest(x, QStringLiteral("Akşam")));
  ASSERT_TRUE(second);
  // The second preparation finds the source by its saved id. A new source would bring another key,
  // and an encoder set up with the first one would no longer match.
  EXPECT_EQ(x.savedID(), source);
  EXPECT_EQ(second->key, first->key);

  PlatformAccount& custom = f.manual(Platform::custom, QStringLiteral("rtmp://127.0.0.1/live"), QString());
  // X has already been asked by now, so the test compares the total before and after and does not
  // expect zero.
  const qsizetype before = f.yt.requests().size() + f.x.requests().size() + f.kick.requests().size();
  Result<IngestTarget> manual = finish(f.center->broadcast().prepareIngest(custom, QStringLiteral("Akşam")));
  ASSERT_TRUE(manual);
  // A typed address without a key is accepted, and the target simply carries an empty key.
  EXPECT_EQ(manual->key, QString());
  EXPECT_EQ(f.yt.requests().size() + f.x.requests().size() + f.kick.requests().size(), before);

  // Without a usable token nothing is asked and the status stays.
  PlatformAccount& yt = f.signIn(Platform::youtube);
  yt.setToken(std::nullopt);
  EXPECT_FALSE(finish(f.center->broadcast().prepareIngest(yt, QStringLiteral("Akşam"))));
  // YouTube has not been used earlier in this test, so an empty request list proves that the
  // missing token was noticed before anything was sent.
  EXPECT_TRUE(f.yt.requests().isEmpty());
}

TEST(GoLivePreparation, AStopDuringPreparationEndsIdleAndEndsWhatWasMade) {
  RunFixture f;
  LogCapture log;
  f.signIn(Platform::youtube);
  // The task is kept and not finished here, so that the stop below arrives while the preparation
  // is still under way. The phase must already be starting when goLive returns.
  auto going = f.center->broadcast().goLive();
  ASSERT_TRUE(f.center->broadcast().phase().isStarting());
  finish(f.center->broadcast().stop());
  EXPECT_TRUE(f.center->broadcast().phase().isIdle());
  // The interrupted start is now run to its end. It must notice the stop and neither return to a
  // live phase nor leave publishers, an encoder or a broadcast id behind.
  finish(std::move(going));
  EXPECT_TRUE(f.center->broadcast().phase().isIdle());
  EXPECT_TRUE(f.center->broadcast().publishers.empty());
  EXPECT_FALSE(f.center->broadcast().encoder);
  EXPECT_FALSE(f.center->broadcast().youtubeBroadcast);
  // The broadcast made after the stop is completed in the background.
  ASSERT_TRUE(RunFixture::settle([&] { return requests(f.yt, "POST", "/youtube/v3/liveBroadcasts/transition") == 1; }));
  // The one transition sent must be to "complete", which ends the broadcast on YouTube.
  EXPECT_EQ(YouTubeStandIn::query(f.yt.requestsTo("POST", "/youtube/v3/liveBroadcasts/transition")[0])
                .queryItemValue("broadcastStatus"),
            "complete");
  EXPECT_TRUE(log.contains("[yayın] hazırlık sırasında durduruldu"));
  EXPECT_FALSE(log.contains("[yayın] başladı"));
}

// Both destinations get through their preparation, and it is the addresses that turn out to be
// unusable: one has an https scheme, the other has no host. No publisher can be made, so the start
// is undone.
TEST(GoLivePreparation, WithoutAnyUsableAddressTheStartFailsAndEndsWhatWasMade) {
  RunFixture f;
  LogCapture log;
  f.signIn(Platform::youtube);
  f.yt.rtmpsIngestion = QStringLiteral("https://not-rtmp.example/live2");
  // A key pasted into a typed address is warned about without showing it.
  f.manual(Platform::custom, QStringLiteral("rtmp:///live/sk_live_12345678abcd"), QStringLiteral("k"));
  finish(f.center->broadcast().goLive());
  EXPECT_TRUE(f.center->broadcast().phase().isIdle());
  // The general error speaks of the encoder, while each destination keeps its own reason in its
  // entry.
  EXPECT_EQ(f.center->broadcast().lastError(), "Kodlayıcı başlatılamadı");
  for (Platform p : {Platform::youtube, Platform::custom}) {
    EXPECT_EQ(f.center->broadcast().status().at(p).text, "Sunucu adresi geçersiz");
    EXPECT_TRUE(f.center->broadcast().status().at(p).failed);
  }
  EXPECT_TRUE(f.center->broadcast().publishers.empty());
  EXPECT_FALSE(f.center->broadcast().youtubeBroadcast);
  // The cleanup runs on after goLive has ended, so the test waits for the request to arrive.
  ASSERT_TRUE(RunFixture::settle([&] { return requests(f.yt, "POST", "/youtube/v3/liveBroadcasts/transition") == 1; }));
  EXPECT_TRUE(log.contains("[yayın:custom] sunucu adresi yayın anahtarı içeriyor gibi görünüyor"));
  EXPECT_FALSE(log.contains("sk_live_12345678abcd"));
}

// Here the preparation itself fails, unlike in the test above, and the general error is therefore
// a different one.
TEST(GoLivePreparation, FailedPreparationsLeaveEachTheirOwnTextAndNoStart) {
  RunFixture f;
  LogCapture log;
  f.signIn(Platform::kick);
  f.kick.queue("GET", "/public/v1/channels", StandInReply{500, R"({"message":"down"})", {}});
  finish(f.center->broadcast().goLive());
  EXPECT_TRUE(f.center->broadcast().phase().isIdle());
  EXPECT_EQ(f.center->broadcast().lastError(), "Hiçbir platform hazırlanamadı");
  const LiveStatus& s = f.center->broadcast().status().at(Platform::kick);
  EXPECT_TRUE(s.failed);
  // The text is the message from the reply's body followed by the HTTP status in brackets; the log
  // line below repeats it after the destination's name.
  EXPECT_EQ(s.text, "down (500)");
  EXPECT_TRUE(log.contains("[yayın:kick] hazırlanamadı: down (500)"));
}

}  // namespace
