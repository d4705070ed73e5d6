#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "platforms/webapi/tests/PlatformTestSupport.h"
#include "support/Localized.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLocale>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::testing::StandInReply;
using pellavo::testing::YouTubeStandIn;

namespace {

// GoogleTest builds a new fixture object for each TEST_F, so seeded lists, queued replies and the
// request log never carry over from one test to another.
class YouTube : public ::testing::Test {
 protected:
  // Must stay above `endpoints`: members are initialised in declaration order, and the initialiser
  // below calls yt.base().
  YouTubeStandIn yt;
  // Three service keys share one base address, so ordinary API calls and the chat stream end up in
  // the same request log.
  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("youtubeAPI"), yt.base().toString()},
                                                        {QStringLiteral("youtubeChat"), yt.base().toString()},
                                                        {QStringLiteral("googleOAuth"), yt.base().toString()}}};
  // The chat stream test spells this value out in its expected "Bearer erisim-1" header, so the
  // two have to change together.
  const QString token = QStringLiteral("erisim-1");

  // Needs at least one recorded broadcast POST, since last() on an empty list is invalid. After a
  // retry it gives the second body, the one that carries the changed setting.
  QJsonObject lastBroadcastBody() const {
    return YouTubeStandIn::json(yt.requestsTo("POST", "/youtube/v3/liveBroadcasts").last());
  }
};

}  // namespace

// A refusal is answered with at most one more request. Three reasons have a remedy: a later start,
// the embed setting, or normal latency. Another reason, or a start time the caller chose, fails
// after the first request.
TEST_F(YouTube, BroadcastCreationRetriesOnceWithTheRefusedSettingChanged) {
  struct Case {
    const char* name;
    QStringList refusals;
    bool withStart;
    int requests;
    bool ok;
    const char* changed;  // what the second body carries
  };
  // In the first row the caller gives no start, so the refused default of about 30 seconds ahead
  // becomes about 900 in a second request. In the second row the time is the caller's own: it is
  // not moved, and the call fails after one request.
  const QList<Case> cases = {
      {"start time, none given", {"invalidScheduledStartTime"}, false, 2, true, "start+900"},
      {"start time, given", {"invalidScheduledStartTime"}, true, 1, false, ""},
      {"embed", {"invalidEmbedSetting"}, false, 2, true, "enableEmbed"},
      {"latency", {"invalidLatencyPreferenceOptions"}, false, 2, true, "normal"},
      {"other reason", {"liveStreamingNotEnabled"}, false, 1, false, ""},
      {"second refusal", {"invalidEmbedSetting", "invalidLatencyPreferenceOptions"}, false, 2, false, ""},
  };
  for (const Case& c : cases) {
    yt.refuseBroadcast = c.refusals;
    // Requests of earlier rows are still in the log, so this row's count is the growth from here.
    const qsizetype before = yt.requestsTo("POST", "/youtube/v3/liveBroadcasts").size();
    // Built anew in each pass, so the count below covers this row's log lines alone.
    pellavo::test::LogCapture log;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(2);
    auto made = finish(YouTubeAPI::insertBroadcast(endpoints.platforms(), token, QStringLiteral("Başlık"), QStringLiteral("Açıklama"),
                                                   QStringLiteral("unlisted"), std::nullopt,
                                                   c.withStart ? std::optional(start) : std::nullopt));
    EXPECT_EQ(yt.requestsTo("POST", "/youtube/v3/liveBroadcasts").size() - before, c.requests) << c.name;
    EXPECT_EQ(made.ok(), c.ok) << c.name;
    // The line is logged for a refusal that leads to a retry, not for the one that ends the call:
    // two requests give one line, and a single request gives none even when the call fails.
    EXPECT_EQ(log.count(QStringLiteral("[yayın:youtube] yayın açılamadı (")), c.requests - 1) << c.name;
    if (!c.ok) {
      const auto failure = API::Failure::from(made.failure());
      ASSERT_TRUE(failure) << c.name;
      // With two refusals the caller gets the reason of the second, since the failure comes from
      // the retry's reply.
      EXPECT_EQ(failure->reason, c.refusals.last()) << c.name;
      continue;
    }
    EXPECT_TRUE(made->liveChatID) << c.name;
    const QJsonObject body = lastBroadcastBody();
    const QJsonObject details = body.value(QLatin1String("contentDetails")).toObject();
    const QString changed = QLatin1String(c.changed);
    // Compares presence in both directions: the key has to appear after an embed refusal and be
    // missing from the body in the other successful rows.
    EXPECT_EQ(details.contains(QLatin1String("enableEmbed")), changed == QLatin1String("enableEmbed")) << c.name;
    EXPECT_EQ(details.value(QLatin1String("latencyPreference")).toString(),
              changed == QLatin1String("normal") ? QStringLiteral("normal") : QStringLiteral("low"))
        << c.name;
    const auto scheduled = QDateTime::fromString(
        body.value(QLatin1String("snippet")).toObject().value(QLatin1String("scheduledStartTime")).toString(),
        Qt::ISODate);
    // secsTo() returns 0 when either time is invalid, so a missing or unreadable start misses both
    // 900 ± 5 and 30 ± 5. The tolerance covers the time between building the body and reading the
    // clock here.
    const qint64 ahead = QDateTime::currentDateTimeUtc().secsTo(scheduled);
    if (changed == QLatin1String("start+900"))
      EXPECT_NEAR(ahead, 900, 5) << c.name;
    else
      EXPECT_NEAR(ahead, 30, 5) << c.name;
  }
}

// Covers the text cleaning and length limit, the keys left out when a value is not given, and a
// successful reply that lacks the broadcast's id.
TEST_F(YouTube, BroadcastBodyCarriesCleanedTextsAndOptionalCategory) {
  // Longer than the limit on purpose. Cleaned, the part before the x's is 15 characters in 16
  // UTF-16 units, so 85 of the 150 x's fit: 100 characters, 101 units.
  const QString title = QStringLiteral("<b>Canlı</b> <3 ") + QString(150, QLatin1Char('x'));
  ASSERT_TRUE(finish(YouTubeAPI::insertBroadcast(endpoints.platforms(), token, title, QStringLiteral("a<3b"), QStringLiteral("public"),
                                                 std::nullopt, std::nullopt))
                  .ok());
  QJsonObject snippet = lastBroadcastBody().value(QLatin1String("snippet")).toObject();
  // "<3" has to become the heart before the remaining angle brackets are replaced by ‹ and ›; in
  // the opposite order it would come out as "‹3".
  EXPECT_TRUE(snippet.value(QLatin1String("title"))
                  .toString()
                  .startsWith(QStringLiteral("\u2039b\u203ACanl\u0131\u2039/b\u203A \u2764\uFE0F ")));
  EXPECT_EQ(snippet.value(QLatin1String("title")).toString().size(), 101);  // 100 characters, the heart is two units
  EXPECT_EQ(snippet.value(QLatin1String("description")).toString(), QStringLiteral("a\u2764\uFE0Fb"));
  // A category that is not given leaves the key out altogether, rather than sending null or empty
  // text.
  EXPECT_FALSE(snippet.contains(QLatin1String("categoryId")));
  const QJsonObject status = lastBroadcastBody().value(QLatin1String("status")).toObject();
  EXPECT_EQ(status.value(QLatin1String("privacyStatus")).toString(), QStringLiteral("public"));
  // Compared as a QJsonValue because toBool() would also give false for a missing key; here the
  // key itself must be sent.
  EXPECT_EQ(status.value(QLatin1String("selfDeclaredMadeForKids")), QJsonValue(false));

  ASSERT_TRUE(finish(YouTubeAPI::insertBroadcast(endpoints.platforms(), token, QStringLiteral("t"), {}, QStringLiteral("public"),
                                                 QStringLiteral("20"), std::nullopt))
                  .ok());
  EXPECT_EQ(lastBroadcastBody().value(QLatin1String("snippet")).toObject().value(QLatin1String("categoryId")),
            QJsonValue(QStringLiteral("20")));

  // A 200 reply without an id gives the caller no broadcast to work with, so it counts as a
  // failure. Its status is 0, which keeps it apart from an HTTP error.
  yt.queue("POST", "/youtube/v3/liveBroadcasts", {200, R"({"kind":"youtube#liveBroadcast","etag":"e"})"});
  auto noID = finish(YouTubeAPI::insertBroadcast(endpoints.platforms(), token, QStringLiteral("t"), {}, QStringLiteral("public"), {}, {}));
  ASSERT_FALSE(noID.ok());
  EXPECT_EQ(noID.failure().status, 0);
}

// A saved stream costs one lookup and is reused if that yields an RTMPS address. In the remaining
// cases a new stream is created, and the caller still gets a usable ingest point.
TEST_F(YouTube, StreamIsReusedOnlyWhileItGivesItsRTMPSIngest) {
  // The last field tells whether the stream offers an RTMPS address. "duz" exists but has just the
  // plain one, so it can be found and still not be reused.
  yt.streams = {{QStringLiteral("kayitli"), QStringLiteral("eski-anahtar"), true},
                {QStringLiteral("duz"), QStringLiteral("duz-anahtar"), false}};
  struct Case {
    const char* name;
    std::optional<QString> saved;
    std::optional<StandInReply> lookup;  // queued instead of the stand-in's answer
    QString streamName;
    int gets, posts;
  };
  // An unknown id, a 404 and a stream without RTMPS all lead to one GET followed by one POST; the
  // 404 is not passed on as a failure. With nothing saved the lookup is skipped.
  const QList<Case> cases = {
      {"saved and known", QStringLiteral("kayitli"), std::nullopt, QStringLiteral("eski-anahtar"), 1, 0},
      {"saved, unknown", QStringLiteral("silinmis"), std::nullopt, {}, 1, 1},
      {"saved, lookup 404",
       QStringLiteral("kayitli"),
       YouTubeStandIn::error(404, QStringLiteral("liveStreamNotFound"), QStringLiteral("Gone")),
       {},
       1,
       1},
      {"saved, plain address only", QStringLiteral("duz"), std::nullopt, {}, 1, 1},
      {"nothing saved", std::nullopt, std::nullopt, {}, 0, 1},
  };
  for (const Case& c : cases) {
    if (c.lookup) yt.queue("GET", "/youtube/v3/liveStreams", *c.lookup);
    const qsizetype gets = yt.requestsTo("GET", "/youtube/v3/liveStreams").size();
    const qsizetype posts = yt.requestsTo("POST", "/youtube/v3/liveStreams").size();
    auto point = finish(YouTubeAPI::liveStream(endpoints.platforms(), token, c.saved, QStringLiteral("Akış")));
    ASSERT_TRUE(point.ok()) << c.name;
    EXPECT_EQ(yt.requestsTo("GET", "/youtube/v3/liveStreams").size() - gets, c.gets) << c.name;
    EXPECT_EQ(yt.requestsTo("POST", "/youtube/v3/liveStreams").size() - posts, c.posts) << c.name;
    EXPECT_EQ(point->address, QStringLiteral("rtmps://a.rtmps.youtube.com/live2")) << c.name;
    // No POST means the saved stream was reused, and the one such row has a saved id, so
    // dereferencing it is valid. The streamName column counts in this branch only.
    if (c.posts == 0) {
      EXPECT_EQ(point->streamID, *c.saved) << c.name;
      EXPECT_EQ(point->streamName, c.streamName) << c.name;
    } else {
      EXPECT_EQ(point->streamID, yt.streams.last().id) << c.name;
      const QJsonObject body = YouTubeStandIn::json(yt.requestsTo("POST", "/youtube/v3/liveStreams").last());
      EXPECT_EQ(body.value(QLatin1String("contentDetails")).toObject().value(QLatin1String("isReusable")),
                QJsonValue(true))
          << c.name;
    }
  }

  // A newly created stream may fall back to the plain RTMP address when the reply has no RTMPS
  // one. A saved stream in the same state is replaced instead, as the "duz" row shows.
  yt.queue(
      "POST", "/youtube/v3/liveStreams",
      {200,
       R"({"id":"s9","cdn":{"ingestionInfo":{"ingestionAddress":"rtmp://a.rtmp.youtube.com/live2","streamName":"k9"}}})"});
  auto plain = finish(YouTubeAPI::liveStream(endpoints.platforms(), token, std::nullopt, QStringLiteral("Akış")));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->address, QStringLiteral("rtmp://a.rtmp.youtube.com/live2"));
  // An address without a stream name is not enough to send to, so this fails although the status
  // is 200, with a text meant for the user.
  yt.queue("POST", "/youtube/v3/liveStreams",
           {200, R"({"id":"s9","cdn":{"ingestionInfo":{"rtmpsIngestionAddress":"rtmps://x"}}})"});
  auto nameless = finish(YouTubeAPI::liveStream(endpoints.platforms(), token, std::nullopt, QStringLiteral("Akış")));
  ASSERT_FALSE(nameless.ok());
  EXPECT_EQ(nameless.failure().reply->text, QStringLiteral("Akış oluşturulamadı"));
}

TEST_F(YouTube, UpdateBindAndLookupsWorkOnTheSameBroadcast) {
  // "b1" is bound to another stream and has a chat; "b2" starts with no stream and no chat. The
  // extra snippet field stands for one that the client does not know.
  yt.broadcasts = {
      {QStringLiteral("b1"), QStringLiteral("other"), QStringLiteral("live"), QStringLiteral("c1"), {}, {}},
      {QStringLiteral("b2"),
       {},
       QStringLiteral("live"),
       {},
       {},
       {{QStringLiteral("futureField"), QStringLiteral("kalsın")}}}};
  // Has to come before the lookup by stream: "b2" can be found through "strm" only once this
  // binding is recorded.
  ASSERT_TRUE(finish(YouTubeAPI::bindStream(endpoints.platforms(), token, QStringLiteral("b2"), QStringLiteral("strm"))).ok());
  const auto bind = yt.requestsTo("POST", "/youtube/v3/liveBroadcasts/bind").last();
  // The bind call passes its values in the query. Neither a body nor a Content-Type header may be
  // sent with the POST.
  EXPECT_TRUE(bind.body.isEmpty());
  EXPECT_FALSE(bind.hasHeader("Content-Type"));

  auto info = finish(YouTubeAPI::broadcastInfo(endpoints.platforms(), token, QStringLiteral("strm")));
  ASSERT_TRUE(info.ok());
  // Two separate checks: the request succeeded, and a broadcast was found. No match is a success
  // that holds an empty optional, as the lookup of "STRM" shows.
  ASSERT_TRUE(*info);
  EXPECT_EQ((*info)->id, QStringLiteral("b2"));
  EXPECT_FALSE((*info)->liveChatID);
  EXPECT_FALSE((*info)->actualStart);
  // Stream ids are compared with their case, so "STRM" does not find the broadcast bound to
  // "strm".
  EXPECT_FALSE(*finish(YouTubeAPI::broadcastInfo(endpoints.platforms(), token, QStringLiteral("STRM"))));

  ASSERT_TRUE(
      finish(YouTubeAPI::updateBroadcast(endpoints.platforms(), token, QStringLiteral("b2"), QStringLiteral("Yeni <3"), QStringLiteral("d")))
          .ok());
  // An update has to send the existing snippet back with the new texts put in, so a field the
  // client knows nothing about keeps its value.
  EXPECT_EQ(yt.broadcasts[1].snippet.value(QLatin1String("futureField")), QJsonValue(QStringLiteral("kalsın")));
  EXPECT_EQ(yt.broadcasts[1].snippet.value(QLatin1String("title")), QJsonValue(QStringLiteral("Yeni \u2764\uFE0F")));
  // Updating a broadcast that does not exist reports success and sends no PUT. updateVideo
  // differs: it reports a 404 for a missing video.
  const qsizetype puts = yt.requestsTo("PUT", "/youtube/v3/liveBroadcasts").size();
  ASSERT_TRUE(
      finish(YouTubeAPI::updateBroadcast(endpoints.platforms(), token, QStringLiteral("yok"), QStringLiteral("t"), QStringLiteral("d"))).ok());
  EXPECT_EQ(yt.requestsTo("PUT", "/youtube/v3/liveBroadcasts").size(), puts);

  auto state = finish(YouTubeAPI::broadcast(endpoints.platforms(), token, QStringLiteral("b1")));
  ASSERT_TRUE(state.ok() && *state);
  EXPECT_EQ((*state)->lifeCycleStatus, QStringLiteral("live"));
  EXPECT_EQ((*state)->liveChatID, QStringLiteral("c1"));
  EXPECT_EQ((*state)->scheduledStart, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
  EXPECT_FALSE(*finish(YouTubeAPI::broadcast(endpoints.platforms(), token, QStringLiteral("yok"))));

  ASSERT_TRUE(finish(YouTubeAPI::completeBroadcast(endpoints.platforms(), token, QStringLiteral("b1"))).ok());
  // Read before the delete below; once "b1" is gone, index 0 is "b2".
  EXPECT_EQ(yt.broadcasts[0].lifeCycleStatus, QStringLiteral("complete"));
  EXPECT_TRUE(yt.requestsTo("POST", "/youtube/v3/liveBroadcasts/transition").last().body.isEmpty());
  ASSERT_TRUE(finish(YouTubeAPI::deleteBroadcast(endpoints.platforms(), token, QStringLiteral("b1"))).ok());
  EXPECT_EQ(yt.broadcasts.size(), 1);
}

// Form decoding on a server turns a literal '+' in a query into a space, which would damage page
// tokens and chat ids, so it has to travel as %2B.
TEST_F(YouTube, PlusInQueriesArrivesAsAPlus) {
  yt.queue(
      "GET", "/youtube/v3/liveChat/messages",
      {200,
       R"({"kind":"youtube#liveChatMessageListResponse","etag":"e","pollingIntervalMillis":2500,"nextPageToken":"n+1","items":[{"kind":"youtube#liveChatMessage","id":"m1"},7]})"});
  auto page = finish(YouTubeAPI::chatMessages(endpoints.platforms(), token, QStringLiteral("sohbet+1"), QStringLiteral("GgoKCAgB+EN/4w==")));
  ASSERT_TRUE(page.ok());
  const auto asked = yt.requestsTo("GET", "/youtube/v3/liveChat/messages").last();
  // The raw query is what proves the encoding. QUrlQuery leaves a literal '+' as it is, so the
  // decoded comparison further down would pass without it.
  EXPECT_TRUE(asked.query.contains("pageToken=GgoKCAgB%2BEN%2F4w%3D%3D")) << asked.query.toStdString();
  EXPECT_TRUE(asked.query.contains("liveChatId=sohbet%2B1"));
  EXPECT_EQ(YouTubeStandIn::query(asked).queryItemValue(QStringLiteral("pageToken"), QUrl::FullyDecoded),
            QStringLiteral("GgoKCAgB+EN/4w=="));
  // The reply's second item is the number 7; entries that are not objects are dropped without
  // failing the page.
  EXPECT_EQ(page->items.size(), 1);
  EXPECT_EQ(page->nextPageToken, QStringLiteral("n+1"));
  // Milliseconds in the reply, seconds in the result: 2500 becomes 2.5.
  EXPECT_DOUBLE_EQ(page->pollingSeconds, 2.5);

  // An interval sent as text is not converted: "2500" gives the default of 5 seconds, not 2.5.
  yt.queue("GET", "/youtube/v3/liveChat/messages", {200, R"({"pollingIntervalMillis":"2500"})"});
  EXPECT_DOUBLE_EQ(finish(YouTubeAPI::chatMessages(endpoints.platforms(), token, QStringLiteral("c"), std::nullopt))->pollingSeconds, 5.0);
}

// The update reads the current snippet, keeps the writable fields the caller left open and writes
// the result back. A category is sent even if neither side has one.
TEST_F(YouTube, VideoUpdateKeepsWhatTheCallerDidNotSet) {
  // channelTitle and liveBroadcastContent are in the snippet that is read but in none of the
  // expected results, so they must not be written back.
  const QJsonObject full{{QStringLiteral("title"), QStringLiteral("Eski")},
                         {QStringLiteral("categoryId"), QStringLiteral("20")},
                         {QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), QStringLiteral("b")}},
                         {QStringLiteral("defaultLanguage"), QStringLiteral("tr")},
                         {QStringLiteral("channelTitle"), QStringLiteral("Kanal")},
                         {QStringLiteral("liveBroadcastContent"), QStringLiteral("live")}};
  struct Case {
    const char* name;
    QJsonObject current;
    // An empty optional, or an empty tag list, means "keep what the video has". An empty list
    // therefore does not remove the tags.
    std::optional<QString> category;
    QStringList tags;
    std::optional<QString> language;
    QJsonObject expected;  // besides title and description
  };
  // A given language is written to both language fields, whereas a kept one adds no
  // defaultAudioLanguage. With no category on either side, "22" is sent.
  const QList<Case> cases = {
      {"all kept",
       full,
       std::nullopt,
       {},
       std::nullopt,
       {{QStringLiteral("categoryId"), QStringLiteral("20")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("defaultLanguage"), QStringLiteral("tr")}}},
      {"all given",
       full,
       QStringLiteral("1"),
       {QStringLiteral("c")},
       QStringLiteral("en"),
       {{QStringLiteral("categoryId"), QStringLiteral("1")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("c")}},
        {QStringLiteral("defaultLanguage"), QStringLiteral("en")},
        {QStringLiteral("defaultAudioLanguage"), QStringLiteral("en")}}},
      {"nothing anywhere",
       QJsonObject{{QStringLiteral("title"), QStringLiteral("Eski")}},
       std::nullopt,
       {},
       std::nullopt,
       {{QStringLiteral("categoryId"), QStringLiteral("22")}}},
  };
  for (const Case& c : cases) {
    // Replaces what the previous row's update stored under "v1", so each row starts from its own
    // snippet.
    yt.videoSnippets.insert(QStringLiteral("v1"), c.current);
    ASSERT_TRUE(finish(YouTubeAPI::updateVideo(endpoints.platforms(), token, QStringLiteral("v1"), QStringLiteral("Yeni"), QStringLiteral("d"),
                                               c.category, c.tags, c.language))
                    .ok())
        << c.name;
    QJsonObject expected = c.expected;
    expected.insert(QStringLiteral("title"), QStringLiteral("Yeni"));
    expected.insert(QStringLiteral("description"), QStringLiteral("d"));
    // Compares the whole object, so a field too many fails just as a missing one does.
    EXPECT_EQ(yt.videoSnippets.value(QStringLiteral("v1")), expected) << c.name;
  }
  // The missing video is noticed at the read, so the 404 comes back without a PUT having been
  // sent.
  const qsizetype puts = yt.requestsTo("PUT", "/youtube/v3/videos").size();
  auto missing = finish(YouTubeAPI::updateVideo(endpoints.platforms(), token, QStringLiteral("yok"), QStringLiteral("t"), {}, {}, {}, {}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, 404);
  EXPECT_EQ(yt.requestsTo("PUT", "/youtube/v3/videos").size(), puts);
}

TEST_F(YouTube, CategoriesOfferOnlyAssignableOnesAndAskForARegion) {
  // A default-constructed QLocale is a copy of the current default, kept here so that it can be
  // put back.
  const QLocale before;
  // The C locale names no country, which brings out the fallback: the request must still carry a
  // region, "US".
  QLocale::setDefault(QLocale::c());
  auto categories = finish(YouTubeAPI::videoCategories(endpoints.platforms(), token));
  // The default locale is shared by the whole process. It is restored ahead of the first ASSERT,
  // because a failing ASSERT returns from the test at once.
  QLocale::setDefault(before);
  ASSERT_TRUE(categories.ok());
  const QList<CategoryItem> expected{{QStringLiteral("1"), QStringLiteral("Film & Animation")},
                                     {QStringLiteral("20"), QStringLiteral("Gaming")},
                                     {QStringLiteral("22"), QStringLiteral("People & Blogs")}};
  // Comparing whole lists fixes the order too and fails on an additional entry.
  EXPECT_EQ(*categories, expected);
  const auto q = YouTubeStandIn::query(yt.requestsTo("GET", "/youtube/v3/videoCategories").last());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("regionCode")), QStringLiteral("US"));
  EXPECT_FALSE(q.queryItemValue(QStringLiteral("hl")).isEmpty());
}

TEST_F(YouTube, ModeratorIsFoundAcrossPagesOrReportedMissing) {
  // One string per page, with commas between channels. "UChedef" is on the third page, so finding
  // it takes three GETs.
  yt.moderatorPages = {QStringLiteral("UCa,UCb"), QStringLiteral("UCc"), QStringLiteral("UCd,UChedef")};
  ASSERT_TRUE(finish(YouTubeAPI::removeModerator(endpoints.platforms(), token, QStringLiteral("sohbet"), QStringLiteral("UChedef"))).ok());
  const auto gets = yt.requestsTo("GET", "/youtube/v3/liveChat/moderators");
  ASSERT_EQ(gets.size(), 3);
  // The token for the third page contains a '+', so following the pages depends on the same %2B
  // encoding as the chat calls.
  EXPECT_TRUE(gets[2].query.contains("pageToken=sayfa%2B2"));
  const auto deletes = yt.requestsTo("DELETE", "/youtube/v3/liveChat/moderators");
  ASSERT_EQ(deletes.size(), 1);
  // The DELETE names the moderator entry's own id, taken from the page where the channel was
  // found, and not the channel id the caller passed.
  EXPECT_EQ(YouTubeStandIn::query(deletes[0]).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
            QStringLiteral("mod/UChedef"));

  auto missing = finish(YouTubeAPI::removeModerator(endpoints.platforms(), token, QStringLiteral("sohbet"), QStringLiteral("UCyok")));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, 404);
  // Three GETs from the first call and three from this one: the pages are read to the end before
  // the moderator is reported missing.
  EXPECT_EQ(yt.requestsTo("GET", "/youtube/v3/liveChat/moderators").size(), 6);
}

TEST_F(YouTube, ChannelCountsAreReadOnlyFromDecimalText) {
  struct Case {
    // A QJsonValue rather than a string, so that a row can also hold a JSON number.
    QJsonValue subscribers;
    std::optional<int64_t> expected;
  };
  // Text made of digits is read: "1520" gives 1520. "15.2" is not cut down to 15, and a JSON
  // number is not accepted either; these give no count, while the call itself still succeeds.
  const QList<Case> cases = {{QStringLiteral("1520"), 1520},
                             {QStringLiteral("15.2"), std::nullopt},
                             {QString(), std::nullopt},
                             {1520, std::nullopt}};
  for (const Case& c : cases) {
    QJsonObject channel =
        YouTubeStandIn::channelResource(QStringLiteral("UCkanal"), QStringLiteral("Kanal"), QString());
    // toObject() returns a copy, so the changed statistics have to be inserted into the channel
    // again.
    QJsonObject statistics = channel.value(QLatin1String("statistics")).toObject();
    statistics.insert(QStringLiteral("subscriberCount"), c.subscribers);
    channel.insert(QStringLiteral("statistics"), statistics);
    yt.channel = channel;
    auto mine = finish(YouTubeAPI::myChannel(endpoints.platforms(), token));
    ASSERT_TRUE(mine.ok());
    EXPECT_EQ(mine->subscribers, c.expected);
  }
  auto details = finish(YouTubeAPI::channelDetails(endpoints.platforms(), token));
  ASSERT_TRUE(details.ok());
  EXPECT_EQ(details->avatar, QStringLiteral("https://yt3.ggpht.com/kanal-240.jpg"));
  EXPECT_EQ(details->uploadsPlaylist, QStringLiteral("UUkanal"));
  // Without a channel in the reply both calls fail; they do not return a result with empty fields.
  yt.channel = {};
  for (auto result : {finish(YouTubeAPI::myChannel(endpoints.platforms(), token)).ok(), finish(YouTubeAPI::channelDetails(endpoints.platforms(), token)).ok()})
    EXPECT_FALSE(result);
}

TEST(YouTubeErrors, ExplanationsTable) {
  // The expected texts are the Turkish ones, so the language is set before the first
  // explainError() call.
  forTesting::setRunningLanguage(QStringLiteral("tr"));
  struct Case {
    int status;
    QString message;
    std::optional<QString> reason;
    QString expected;
  };
  // A known reason replaces the message with a full sentence. Otherwise the message is kept and
  // followed by the reason, if there is one, and the status: "Backend Error (500)". Reasons are
  // matched with their case, so "QuotaExceeded" gets the general form.
  const QList<Case> cases = {
      {403, QStringLiteral("x"), QStringLiteral("quotaExceeded"),
       QStringLiteral(
           "YouTube'un günlük sınırı doldu; sınır sıfırlanınca yeniden dene (Türkiye saatiyle 10.00–11.00 arası).")},
      {400, QStringLiteral("x"), QStringLiteral("titleRequired"),
       QStringLiteral("YouTube bu başlığı kabul etmedi (1–100 karakter, < ve > olmadan).")},
      {403, QStringLiteral("Forbidden"), QStringLiteral("forbidden"), QStringLiteral("Forbidden (forbidden, 403)")},
      {500, QStringLiteral("Backend Error"), std::nullopt, QStringLiteral("Backend Error (500)")},
      {403, QStringLiteral("Q"), QStringLiteral("QuotaExceeded"), QStringLiteral("Q (QuotaExceeded, 403)")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(YouTubeAPI::explainError(API::Failure{c.status, c.message, c.reason}.toFailure()), c.expected);
  // A failure that does not come from an API reply keeps its own text, with no status added.
  EXPECT_EQ(YouTubeAPI::explainError(makeFailure(QStringLiteral("Bağlantı koptu"), QStringLiteral("transport"))),
            QStringLiteral("Bağlantı koptu"));
}

namespace {

// A chat stream running in the background of the test's event loop.
struct RunningStream {
  // Filled by a callback that holds `this`, so a RunningStream must neither move nor be destroyed
  // while its stream is running.
  QList<QByteArray> objects;
  // Empty while the stream runs and set once at its end; the tests wait on has_value().
  std::optional<Result<void>> end;
  // Shared with the running call, so a test can end the stream from outside through its own
  // pointer.
  std::shared_ptr<API::StreamStop> stop = std::make_shared<API::StreamStop>();
  QCoro::Task<> task;

  RunningStream(const PlatformEndpoints& endpoints, const QString& chat, std::optional<QString> page,
                const QString& token) {
    task = run(endpoints, chat, page, token);
  }
  // Parameters are taken by value because the coroutine goes on after the constructor has
  // returned; references to its arguments could dangle after the first suspension.
  QCoro::Task<> run(PlatformEndpoints endpoints, QString chat, std::optional<QString> page, QString token) {
    end.emplace(co_await YouTubeAPI::chatStream(
        endpoints, chat, page, token, [this](const QByteArray& o) { objects.append(o); }, stop));
  }
};

}  // namespace

TEST_F(YouTube, ChatStreamHandsOnWholeObjectsUntilTheReplyEnds) {
  RunningStream s(endpoints.platforms(), QStringLiteral("sohbet"), QStringLiteral("p+1"), token);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return yt.streaming(); }));
  const auto asked = yt.requests().last();
  // Compared as a whole, which fixes the order of the parameters as well as the encoding of ','
  // and '+'.
  EXPECT_EQ(asked.query, "liveChatId=sohbet&part=snippet%2CauthorDetails&profileImageSize=64&pageToken=p%2B1");
  EXPECT_EQ(asked.header("Authorization"), "Bearer erisim-1");
  // The message text holds braces and an escaped quote. An object's end has to be found by
  // ignoring braces inside strings, or this one would be cut off at "a}".
  yt.streamWrite(R"([{"kind":"youtube#liveChatMessageListResponse","items":[{"snippet":{"displayMessage":"a}\"{"}}]})");
  // Starts a second object without closing it, so the count must stay at one until the rest
  // arrives in the next write.
  yt.streamWrite(",\n{\"nextPageToken\":\"x\",\"items\":[");
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return s.objects.size() == 1; }));
  yt.streamWrite("]}\n{\"items\":[");  // the last object never closes
  yt.streamEnd();
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return s.end.has_value(); }));
  // A reply that ends in the middle of an object is still a normal end; the unfinished third
  // object is dropped.
  EXPECT_TRUE(s.end->ok());
  ASSERT_EQ(s.objects.size(), 2);
  // Put together from two writes, without the comma and line break that separate it from the first
  // object.
  EXPECT_EQ(s.objects[1], "{\"nextPageToken\":\"x\",\"items\":[]}");
}

TEST_F(YouTube, ChatStreamFailuresCarryTheStatusAndABoundedMessage) {
  // The refusal's body is 1000 characters long; 200 of them may reach the failure's text.
  yt.queue("GET", "/youtube/v3/liveChat/messages/stream", {403, QByteArray(1000, 'q')});
  RunningStream refused(endpoints.platforms(), QStringLiteral("sohbet"), std::nullopt, token);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return refused.end.has_value(); }));
  ASSERT_FALSE(refused.end->ok());
  EXPECT_EQ(refused.end->failure().status, 403);
  EXPECT_EQ(refused.end->failure().reply->text, QString(200, QLatin1Char('q')));

  RunningStream huge(endpoints.platforms(), QStringLiteral("sohbet"), std::nullopt, token);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return yt.streaming(); }));
  yt.streamWrite("{\"t\":\"" + QByteArray(3 * 1024 * 1024, 'x'));
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return huge.end.has_value(); }));
  ASSERT_FALSE(huge.end->ok());
  EXPECT_EQ(huge.end->failure().status, 0);
  EXPECT_TRUE(huge.objects.isEmpty());
  yt.streamEnd();

  RunningStream stopped(endpoints.platforms(), QStringLiteral("sohbet"), std::nullopt, token);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return yt.streaming(); }));
  yt.streamWrite("{\"a\":1}");
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return stopped.objects.size() == 1; }));
  // Stopping on request counts as a normal end, not a failure, although the reply is still open.
  stopped.stop->stop();
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return stopped.end.has_value(); }));
  EXPECT_TRUE(stopped.end->ok());
}

TEST_F(YouTube, ChatCallsEncodeBanIdsOnceAndCutMessages) {
  struct Case {
    QString banID;
    QByteArray query;
  };
  // The first two rows are one id, raw and already encoded, and must give the same query: '%' is
  // not encoded a second time to "%25". The third has no character that needs encoding.
  const QList<Case> cases = {{QStringLiteral("a+b/c"), "id=a%2Bb%2Fc"},
                             {QStringLiteral("a%2Bb%2Fc"), "id=a%2Bb%2Fc"},
                             {QStringLiteral("Zm9v_YmFy-1.2"), "id=Zm9v_YmFy-1.2"}};
  for (const Case& c : cases) {
    yt.queue("DELETE", "/youtube/v3/liveChat/bans", {204, {}, {}});
    ASSERT_TRUE(finish(YouTubeAPI::unban(endpoints.platforms(), token, c.banID)).ok());
    EXPECT_EQ(yt.requests().last().query, c.query) << c.banID.toStdString();
  }
  yt.queue("POST", "/youtube/v3/liveChat/messages", {200, "{}", {}});
  // A message of 250 characters is cut to 200 and sent, not refused.
  ASSERT_TRUE(finish(YouTubeAPI::sendMessage(endpoints.platforms(), token, QStringLiteral("c"), QString(250, QLatin1Char('m')))).ok());
  const QJsonObject sent = YouTubeStandIn::json(yt.requests().last());
  EXPECT_EQ(sent.value(QLatin1String("snippet"))
                .toObject()
                .value(QLatin1String("textMessageDetails"))
                .toObject()
                .value(QLatin1String("messageText"))
                .toString()
                .size(),
            200);

  // The duration comes back as text here, while the request has to carry it as the number 300.
  yt.queue(
      "POST", "/youtube/v3/liveChat/bans",
      {200,
       R"({"kind":"youtube#liveChatBan","etag":"e","id":"ban+1","snippet":{"type":"temporary","banDurationSeconds":"300"}})",
       {}});
  EXPECT_EQ(*finish(YouTubeAPI::ban(endpoints.platforms(), token, QStringLiteral("c"), QStringLiteral("UCx"), 300)), QStringLiteral("ban+1"));
  const QJsonObject ban = YouTubeStandIn::json(yt.requests().last()).value(QLatin1String("snippet")).toObject();
  EXPECT_EQ(ban.value(QLatin1String("type")), QJsonValue(QStringLiteral("temporary")));
  EXPECT_EQ(ban.value(QLatin1String("banDurationSeconds")), QJsonValue(300));
  // A reply without an id still counts as a successful ban; the caller gets an empty id. Leaving
  // out the duration leaves its key out of the request too.
  yt.queue("POST", "/youtube/v3/liveChat/bans", {200, "{}", {}});
  EXPECT_EQ(*finish(YouTubeAPI::ban(endpoints.platforms(), token, QStringLiteral("c"), QStringLiteral("UCx"), std::nullopt)), QString());
  EXPECT_FALSE(YouTubeStandIn::json(yt.requests().last())
                   .value(QLatin1String("snippet"))
                   .toObject()
                   .contains(QLatin1String("banDurationSeconds")));
}

TEST_F(YouTube, FiguresAndUploadsReadYouTubesTextCounts) {
  yt.videoSnippets.insert(QStringLiteral("v1"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Canlı")}});
  EXPECT_EQ(*finish(YouTubeAPI::videoStats(endpoints.platforms(), token, QStringLiteral("v1"))), (YouTubeAPI::VideoStats{1234, 1520, 87}));
  // An unknown video gives default figures in a successful result, not an error.
  EXPECT_EQ(*finish(YouTubeAPI::videoStats(endpoints.platforms(), token, QStringLiteral("yok"))), YouTubeAPI::VideoStats{});

  // Builds a snippet whose `content` marks the video as finished, upcoming or live, and whose
  // `medium` decides whether there is a thumbnail besides the default one.
  const auto snippet = [](const char* title, const char* content, bool medium) {
    QJsonObject thumbnails{
        {QStringLiteral("default"), QJsonObject{{QStringLiteral("url"), QStringLiteral("https://i.ytimg.com/d.jpg")}}}};
    if (medium)
      thumbnails.insert(QStringLiteral("medium"),
                        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://i.ytimg.com/m.jpg")}});
    return QJsonObject{{QStringLiteral("title"), QLatin1String(title)},
                       {QStringLiteral("liveBroadcastContent"), QLatin1String(content)},
                       {QStringLiteral("publishedAt"), QStringLiteral("2024-05-01T10:00:00.5Z")},
                       {QStringLiteral("thumbnails"), thumbnails}};
  };
  yt.videoSnippets.insert(QStringLiteral("a"), snippet("A", "none", true));
  yt.videoSnippets.insert(QStringLiteral("b"), snippet("B", "upcoming", true));
  yt.videoSnippets.insert(QStringLiteral("c"), snippet("C", "live", true));
  yt.videoSnippets.insert(QStringLiteral("d"), snippet("D", "none", false));
  QJsonArray items;
  // Five ids go in and two uploads come out: "b" is upcoming, "c" is live and "gone" has no video
  // behind it, which leaves "a" and "d" in playlist order.
  for (const char* id : {"a", "b", "gone", "c", "d"})
    items.append(
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#playlistItem")},
                    {QStringLiteral("id"), QStringLiteral("pi-") + QLatin1String(id)},
                    {QStringLiteral("contentDetails"), QJsonObject{{QStringLiteral("videoId"), QLatin1String(id)}}}});
  // A playlist entry without a video id is skipped; the id list checked below has no empty place
  // for it.
  items.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("youtube#playlistItem")}});
  yt.queue("GET", "/youtube/v3/playlistItems",
           {200, pellavo::testing::jsonBody(QJsonObject{{QStringLiteral("items"), items}}), {}});
  auto uploads = finish(YouTubeAPI::recentUploads(endpoints.platforms(), token, QStringLiteral("UUkanal")));
  ASSERT_TRUE(uploads.ok());
  ASSERT_EQ(uploads->size(), 2);
  EXPECT_EQ(uploads->at(0).title, QStringLiteral("A"));
  EXPECT_EQ(uploads->at(0).thumbnail, QStringLiteral("https://i.ytimg.com/m.jpg"));
  // The fraction ".5" in the published time must survive as 500 milliseconds.
  EXPECT_EQ(uploads->at(0).published, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 500), Qt::UTC));
  EXPECT_EQ(uploads->at(0).views, 1520);
  // "d" has no medium thumbnail, so the default one is used.
  EXPECT_EQ(uploads->at(1).thumbnail, QStringLiteral("https://i.ytimg.com/d.jpg"));
  // One request asks for the videos together, those later left out included, because their state
  // is known only from this reply.
  EXPECT_EQ(YouTubeStandIn::query(yt.requestsTo("GET", "/youtube/v3/videos").last())
                .queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded),
            QStringLiteral("a,b,gone,c,d"));

  // With no usable id in the playlist the result is empty and no video request follows.
  const qsizetype videoReads = yt.requestsTo("GET", "/youtube/v3/videos").size();
  yt.queue("GET", "/youtube/v3/playlistItems", {200, R"({"items":[{"contentDetails":{}}]})", {}});
  EXPECT_TRUE(finish(YouTubeAPI::recentUploads(endpoints.platforms(), token, QStringLiteral("UUkanal")))->isEmpty());
  EXPECT_EQ(yt.requestsTo("GET", "/youtube/v3/videos").size(), videoReads);
}

TEST(PlatformOAuth, ConfigurationsTable) {
  const PlatformEndpoints e;
  const OAuthConfig x = XAPI::oauthConfig(QStringLiteral("x"), std::nullopt, e);
  // Basic authentication depends on a client secret with content: both a missing one and an empty
  // QString leave it off.
  EXPECT_FALSE(x.basicAuth);
  EXPECT_FALSE(XAPI::oauthConfig(QStringLiteral("x"), QString(), e).basicAuth);
  EXPECT_TRUE(XAPI::oauthConfig(QStringLiteral("x"), QStringLiteral("s"), e).basicAuth);
  EXPECT_EQ(x.token.path(), QStringLiteral("/2/oauth2/token"));
  EXPECT_EQ(x.scopes.size(), 6);

  const OAuthConfig google = YouTubeAPI::builtInOAuthConfig(QUrl(QStringLiteral("https://servis.example/api")), e);
  EXPECT_EQ(google.authorize, QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")));
  // The service's own path is kept and extended, "/api" becoming "/api/v1/oauth/google/token". The
  // user still signs in on Google's page, while the token request goes to the service, and the
  // configuration holds no client secret.
  EXPECT_EQ(google.token, QUrl(QStringLiteral("https://servis.example/api/v1/oauth/google/token")));
  EXPECT_FALSE(google.clientSecret);
  // A list of pairs, so the order is compared too. In Google's OAuth, offline access is what asks
  // for a refresh token.
  EXPECT_EQ(google.extra, (QList<QPair<QString, QString>>{{QStringLiteral("access_type"), QStringLiteral("offline")},
                                                          {QStringLiteral("prompt"), QStringLiteral("consent")}}));

  const OAuthConfig kick = KickAPI::oauthConfig(QStringLiteral("K"), std::nullopt, e);
  // The scopes are read back from the finished authorization address, so this also covers joining
  // them with spaces in their listed order.
  const QUrlQuery page(OAuth::authorizationURL(kick, QStringLiteral("s"), QStringLiteral("c")));
  EXPECT_EQ(
      page.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
      QStringLiteral("user:read channel:read channel:write chat:write streamkey:read events:subscribe moderation:ban "
                     "moderation:chat_message:manage"));
}
