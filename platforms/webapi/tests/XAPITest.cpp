#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/testing/XStandIn.h"
#include "platforms/webapi/tests/PlatformTestSupport.h"
#include "test/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::testing::StandInReply;
using pellavo::testing::XStandIn;

namespace {

class X : public ::testing::Test {
 protected:
  // Must be declared before endpoints, whose initialiser already needs the base address.
  XStandIn x;
  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("xAPI"), x.base().toString()}}};
  const QString token = QStringLiteral("erisim-1");

  // Returns the bodies of all creation requests since the test began, oldest first. A caller in a
  // loop has to skip those of earlier rounds.
  QList<QJsonObject> broadcastBodies() const {
    QList<QJsonObject> out;
    for (const auto& r : x.requestsTo("POST", "/2/broadcasts")) out.append(XStandIn::json(r));
    return out;
  }
};

}  // namespace

// A refused creation is tried once more without category and language, so a bad optional setting
// does not keep the broadcast from starting.
TEST_F(X, BroadcastCreationRetriesOnceWithoutCategoryAndLanguage) {
  struct Case {
    const char* name;
    std::optional<QString> category, language;
    QList<StandInReply> queued;  // answers before the stand-in's own
    int requests;
    bool ok;
  };
  const QList<Case> cases = {
      {"refused category", QStringLiteral("bilinmeyen"), std::nullopt, {}, 2, true},
      {"refused language", std::nullopt, QStringLiteral("xx"), {}, 2, true},
      {"accepted", QStringLiteral("sohbet"), QStringLiteral("tr"), {}, 1, true},
      {"400 with neither", std::nullopt, std::nullopt, {XStandIn::invalidRequest(QStringLiteral("bad"))}, 1, false},
      {"403",
       QStringLiteral("sohbet"),
       std::nullopt,
       {{403, R"({"title":"Forbidden","detail":"no","type":"about:blank","status":403})", {}}},
       1,
       false},
      {"second refusal",
       QStringLiteral("sohbet"),
       std::nullopt,
       {XStandIn::invalidRequest(QStringLiteral("ilk")), XStandIn::invalidRequest(QStringLiteral("ikinci"))},
       2,
       false},
  };
  for (const Case& c : cases) {
    for (const StandInReply& r : c.queued) x.queue("POST", "/2/broadcasts", r);
    // Taken before the call, so that mid(before) below yields just this round's requests.
    const qsizetype before = broadcastBodies().size();
    // Must exist before the call to catch its warning. A new one per round keeps the count to this
    // round.
    pellavo::test::LogCapture log;
    auto made = finish(XAPI::createBroadcast(endpoints.platforms(), token, QStringLiteral("kaynak"), QStringLiteral("Başlık"), true,
                                             c.category, c.language, XChatAudience::following));
    const QList<QJsonObject> bodies = broadcastBodies().mid(before);
    // Fatal on mismatch, since bodies[1] is read below whenever two requests are expected.
    ASSERT_EQ(bodies.size(), c.requests) << c.name;
    EXPECT_EQ(made.ok(), c.ok) << c.name;
    // One warning for the retry and none without it, hence the number of requests minus one.
    EXPECT_EQ(log.count(QStringLiteral("[yayın:x] kategori ya da dil kabul edilmedi (")), c.requests - 1) << c.name;
    // The retry drops both optional fields, whichever one was refused, and must keep the rest. The
    // chat option stays 4, the code for following, and should_not_tweet is the negation of the
    // true passed to the call.
    if (c.requests == 2) {
      EXPECT_FALSE(bodies[1].contains(QLatin1String("live_category_id"))) << c.name;
      EXPECT_FALSE(bodies[1].contains(QLatin1String("locale"))) << c.name;
      EXPECT_EQ(bodies[1].value(QLatin1String("chat_option")), QJsonValue(4)) << c.name;
      EXPECT_EQ(bodies[1].value(QLatin1String("should_not_tweet")), QJsonValue(false)) << c.name;
    }
    // The caller gets the message of the second refusal, which describes the request that was
    // actually given up on.
    if (!made.ok() && c.requests == 2) {
      EXPECT_TRUE(made.failure().message.startsWith(QStringLiteral("ikinci"))) << c.name;
    }
    if (made.ok()) { EXPECT_EQ(made->shareURL, QStringLiteral("https://x.com/i/broadcasts/") + made->id) << c.name; }
  }
}

TEST_F(X, ChatOptionCodesDifferOnlyForTheStandardAudience) {
  struct Case {
    XChatAudience audience;
    QJsonValue atCreation;
    int whenChanged;
  };
  // At creation the standard audience is expressed by leaving the key out; in a later change it
  // needs the explicit code 0, as there is an earlier choice to replace. The other audiences use
  // the same code in both places.
  const QList<Case> cases = {{XChatAudience::standard, QJsonValue::Undefined, 0},
                             {XChatAudience::everyone, 2, 2},
                             {XChatAudience::verified, 3, 3},
                             {XChatAudience::following, 4, 4},
                             {XChatAudience::subscribers, 5, 5},
                             {XChatAudience::off, 1, 1}};
  for (const Case& c : cases) {
    auto made = finish(XAPI::createBroadcast(endpoints.platforms(), token, QStringLiteral("k"), QString(150, QLatin1Char('b')), false,
                                             std::nullopt, std::nullopt, c.audience));
    ASSERT_TRUE(made.ok());
    const QJsonObject body = broadcastBodies().last();
    EXPECT_EQ(body.value(QLatin1String("chat_option")), c.atCreation) << toString(c.audience).toStdString();
    EXPECT_EQ(body.value(QLatin1String("title")).toString().size(), 100);
    EXPECT_EQ(body.value(QLatin1String("should_not_tweet")), QJsonValue(true));
    // Three keys for standard and four for the others: chat_option is the one difference, and the
    // category and language that were not given leave no empty keys behind.
    EXPECT_EQ(body.keys().size(), c.audience == XChatAudience::standard ? 3 : 4);
    ASSERT_TRUE(finish(XAPI::setChatOption(endpoints.platforms(), token, made->id, c.audience)).ok());
    EXPECT_EQ(x.chatOptions.value(made->id), c.whenChanged) << toString(c.audience).toStdString();
  }
}

// A broadcast_id of the wrong type fails the call even though a usable id stands next to it; the
// fallback to id is for a missing broadcast_id.
TEST_F(X, BroadcastIdComesFromBroadcastIdBeforeId) {
  struct Case {
    QByteArray reply;
    std::optional<QString> id;
  };
  const QList<Case> cases = {{R"({"data":{"broadcast_id":"a","id":"b"}})", QStringLiteral("a")},
                             {R"({"data":{"id":"b"}})", QStringLiteral("b")},
                             {R"({"data":{"broadcast_id":7,"id":"b"}})", std::nullopt}};
  for (const Case& c : cases) {
    x.queue("POST", "/2/broadcasts", {201, c.reply, {}});
    auto made = finish(
        XAPI::createBroadcast(endpoints.platforms(), token, QStringLiteral("k"), QStringLiteral("t"), false, {}, {}, XChatAudience::off));
    ASSERT_EQ(made.ok(), c.id.has_value());
    if (c.id) { EXPECT_EQ(made->id, *c.id); }
    // These short replies carry no share address, so the broadcast is still returned, with the
    // link left unset.
    if (c.id) { EXPECT_FALSE(made->shareURL); }
  }
}

TEST_F(X, StreamSourceIsReusedOrMadeInTheSuggestedRegion) {
  // Judging by the results below, the first flag says whether the source offers rtmps and the
  // second whether it is active. "duz" therefore yields an rtmp address and later counts as
  // active, and "eski" is the reverse.
  x.sources = {{QStringLiteral("eski"), QStringLiteral("eski-anahtar"), true, false},
               {QStringLiteral("duz"), QStringLiteral("duz-anahtar"), false, true}};
  struct Case {
    const char* name;
    std::optional<QString> saved;
    QJsonValue region;
    bool regionFails;
    QList<QByteArray> requests;  // method and path, in order
    XAPI::Source expected;
  };
  const QList<Case> cases = {
      {"nothing saved",
       std::nullopt,
       QJsonObject{{QStringLiteral("region"), QStringLiteral("eu-central-1")}},
       false,
       {"GET /2/region", "POST /2/sources"},
       {QStringLiteral("kaynak-1"), QStringLiteral("rtmps://fra.pscp.tv:443/x"), QStringLiteral("x-anahtar-1")}},
      {"saved and known",
       QStringLiteral("eski"),
       {},
       false,
       {"GET /2/sources/eski", "GET /2/sources/eski/stream_key"},
       {QStringLiteral("eski"), QStringLiteral("rtmps://fra.pscp.tv:443/x"), QStringLiteral("eski-anahtar")}},
      {"saved with plain RTMP only",
       QStringLiteral("duz"),
       {},
       false,
       {"GET /2/sources/duz", "GET /2/sources/duz/stream_key"},
       {QStringLiteral("duz"), QStringLiteral("rtmp://fra.pscp.tv:80/x"), QStringLiteral("duz-anahtar")}},
      {"saved but gone, region list of ids",
       QStringLiteral("gitti"),
       QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("ap-south-1")}}},
       false,
       {"GET /2/sources/gitti", "GET /2/region", "POST /2/sources"},
       {QStringLiteral("kaynak-2"), QStringLiteral("rtmps://fra.pscp.tv:443/x"), QStringLiteral("x-anahtar-2")}},
      {"region list without names",
       std::nullopt,
       QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("?")}}},
       false,
       {"GET /2/region", "POST /2/sources"},
       {QStringLiteral("kaynak-3"), QStringLiteral("rtmps://fra.pscp.tv:443/x"), QStringLiteral("x-anahtar-3")}},
      {"region fails",
       std::nullopt,
       {},
       true,
       {"GET /2/region", "POST /2/sources"},
       {QStringLiteral("kaynak-4"), QStringLiteral("rtmps://fra.pscp.tv:443/x"), QStringLiteral("x-anahtar-4")}},
  };
  // One entry per row that creates a source, in table order: the suggested region, the id of the
  // first list entry, then us-east-1 twice, for a list without ids and for a failed region
  // request. A failing region lookup must not stop the creation.
  const QStringList regions{QStringLiteral("eu-central-1"), QStringLiteral("ap-south-1"), QStringLiteral("us-east-1"),
                            QStringLiteral("us-east-1")};
  int made = 0;
  for (const Case& c : cases) {
    x.regionData = c.region;
    x.regionFails = c.regionFails;
    const qsizetype before = x.requests().size();
    auto source = finish(XAPI::streamSource(endpoints.platforms(), token, c.saved));
    ASSERT_TRUE(source.ok()) << c.name;
    EXPECT_EQ(*source, c.expected) << c.name;
    QList<QByteArray> seen;
    for (const auto& r : x.requests().mid(before)) seen.append(r.method + ' ' + r.path);
    EXPECT_EQ(seen, c.requests) << c.name;
    // Rows that reuse a source end in a GET and have no creation body to check. The index made
    // advances only here, which keeps it in step with the regions list.
    if (seen.last().startsWith("POST")) {
      const QJsonObject body = XStandIn::json(x.requests().last());
      EXPECT_EQ(body.value(QLatin1String("name")), QJsonValue(QStringLiteral("Pellavo"))) << c.name;
      EXPECT_EQ(body.value(QLatin1String("region")), QJsonValue(regions[made++])) << c.name;
    }
  }

  // An error while reading the key of a known source is passed on with its status. It must not
  // lead to a new source, or a passing server fault would leave an extra one behind; the unchanged
  // number of POSTs proves that.
  x.queue("GET", "/2/sources/eski/stream_key",
          {500, R"({"title":"Internal Error","detail":"x","type":"about:blank","status":500})", {}});
  const qsizetype posts = x.requestsTo("POST", "/2/sources").size();
  auto failed = finish(XAPI::streamSource(endpoints.platforms(), token, QStringLiteral("eski")));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().status, 500);
  EXPECT_EQ(x.requestsTo("POST", "/2/sources").size(), posts);

  // This reply has an id and an address, but its key stands under the plain name "key". The call
  // must fail instead of returning a source nobody can stream to.
  x.queue("POST", "/2/sources", {201, R"({"data":{"id":"k","rtmps_url":"rtmps://x","key":"only-key"}})", {}});
  auto keyless = finish(XAPI::streamSource(endpoints.platforms(), token, std::nullopt));
  ASSERT_FALSE(keyless.ok());
  EXPECT_EQ(keyless.failure().reply->text, QStringLiteral("X yayın kaynağı oluşturulamadı"));

  EXPECT_TRUE(finish(XAPI::isSourceActive(endpoints.platforms(), token, QStringLiteral("duz"))));
  EXPECT_FALSE(finish(XAPI::isSourceActive(endpoints.platforms(), token, QStringLiteral("eski"))));
  // A source that cannot be found counts as inactive; the result is a plain bool with no failure
  // to inspect.
  EXPECT_FALSE(finish(XAPI::isSourceActive(endpoints.platforms(), token, QStringLiteral("bilinmeyen"))));
}

TEST_F(X, FollowersAndProfile) {
  // One entry per rule: a complete one, one whose empty name falls back to the username, one with
  // a numeric id that is skipped, one with neither name nor username that is shown as "X", and a
  // last one without a username.
  x.followers = QJsonArray{
      QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                  {QStringLiteral("name"), QStringLiteral("Ada")},
                  {QStringLiteral("username"), QStringLiteral("ada")}},
      QJsonObject{{QStringLiteral("id"), QStringLiteral("2")},
                  {QStringLiteral("name"), QString()},
                  {QStringLiteral("username"), QStringLiteral("bora")}},
      QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("name"), QStringLiteral("Sayı")}},
      QJsonObject{{QStringLiteral("id"), QStringLiteral("4")}},
      QJsonObject{{QStringLiteral("id"), QStringLiteral("5")}, {QStringLiteral("name"), QStringLiteral("Ece")}}};
  // Three are asked for and two come back: the third entry is dropped for its numeric id and not
  // made up for from the rest. Callers have to accept a list shorter than requested.
  auto three = finish(XAPI::recentFollowers(endpoints.platforms(), token, 3));
  ASSERT_TRUE(three.ok());
  EXPECT_EQ(*three, (QList<XAPI::Follower>{{QStringLiteral("1"), QStringLiteral("Ada")},
                                           {QStringLiteral("2"), QStringLiteral("bora")}}));
  auto all = finish(XAPI::recentFollowers(endpoints.platforms(), token, 5));
  ASSERT_TRUE(all.ok());
  // With the numeric entry skipped, the follower with id 4 moves up to index 2.
  EXPECT_EQ(all->at(2), (XAPI::Follower{QStringLiteral("4"), QStringLiteral("X")}));
  // A request for 0 followers is raised to 1 instead of being sent as it is.
  ASSERT_TRUE(finish(XAPI::recentFollowers(endpoints.platforms(), token, 0)).ok());
  EXPECT_TRUE(x.requests().last().query.startsWith("max_results=1&user.fields=name%2Cusername"));

  EXPECT_EQ(*finish(XAPI::followerCount(endpoints.platforms(), token)), 507902);
  // A count sent as the string "42" is read as a number. Without any metrics the call fails, so an
  // unknown count is not mistaken for zero followers.
  x.queue("GET", "/2/users/me",
          {200, R"({"data":{"id":"1","name":"D","username":"d","public_metrics":{"followers_count":"42"}}})", {}});
  EXPECT_EQ(*finish(XAPI::followerCount(endpoints.platforms(), token)), 42);
  x.queue("GET", "/2/users/me", {200, R"({"data":{"id":"1","name":"D","username":"d"}})", {}});
  EXPECT_FALSE(finish(XAPI::followerCount(endpoints.platforms(), token)).ok());

  auto profile = finish(XAPI::myProfile(endpoints.platforms(), token));
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile->avatar,
            QStringLiteral("https://pbs.twimg.com/profile_images/1354494203451961345/d8HkZl6p_200x200.jpg"));
  EXPECT_TRUE(profile->verified);
  EXPECT_EQ(*finish(XAPI::myHandle(endpoints.platforms(), token)), QStringLiteral("@deniz"));
  EXPECT_EQ(*finish(XAPI::userID(endpoints.platforms(), token)), QStringLiteral("2244994945"));
  // A numeric id is refused, not converted: JSON numbers are commonly held as doubles, which
  // cannot represent large ids exactly.
  x.queue("GET", "/2/users/me", {200, R"({"data":{"id":2244994945}})", {}});
  EXPECT_FALSE(finish(XAPI::userID(endpoints.platforms(), token)).ok());

  auto categories = finish(XAPI::broadcastCategories(endpoints.platforms(), token));
  ASSERT_TRUE(categories.ok());
  EXPECT_EQ(*categories, (QList<CategoryItem>{{QStringLiteral("sohbet"), QStringLiteral("Sohbet")},
                                              {QStringLiteral("oyun"), QStringLiteral("Oyun")}}));
}

TEST_F(X, ChatCallsKeepIdentifiersInTheirSegments) {
  ASSERT_FALSE(finish(XAPI::deleteMessage(endpoints.platforms(), token, QStringLiteral("b/1"), QStringLiteral("m?1")))
                   .ok());  // the stand-in has no chat
  EXPECT_EQ(x.requests().last().path, "/2/broadcasts/b%2F1/chat/m%3F1");
  (void)finish(XAPI::mute(endpoints.platforms(), token, QStringLiteral("b"), QStringLiteral("u"), 5));
  // Five minutes are 300 seconds, added to the current time in whole seconds and then turned into
  // milliseconds. The clock is read again after the call, so the check allows three seconds either
  // way. The value is sent as a string; a JSON number would make toString() empty and the
  // comparison fail.
  const qint64 expected = (QDateTime::currentMSecsSinceEpoch() / 1000 + 300) * 1000;
  const QJsonObject mute = XStandIn::json(x.requests().last());
  EXPECT_NEAR(mute.value(QLatin1String("end_at_ms")).toString().toLongLong(), expected, 3000);
  (void)finish(XAPI::mute(endpoints.platforms(), token, QStringLiteral("b"), QStringLiteral("u"), std::nullopt));
  // Without a duration the body holds nothing but the user, so an open-ended mute carries no end
  // time.
  EXPECT_EQ(XStandIn::json(x.requests().last()), (QJsonObject{{QStringLiteral("user_id"), QStringLiteral("u")}}));
  (void)finish(XAPI::setModerator(endpoints.platforms(), token, QStringLiteral("u/2"), false));
  EXPECT_EQ(x.requests().last().path, "/2/broadcasts/chat/moderators/u%2F2");
  (void)finish(XAPI::sendMessage(endpoints.platforms(), token, QStringLiteral("b"), QString(200, QLatin1Char('m'))));
  EXPECT_EQ(XStandIn::json(x.requests().last()).value(QLatin1String("text")).toString().size(), 140);
  (void)finish(XAPI::setBroadcastState(endpoints.platforms(), token, QStringLiteral("b")));
  // No state is passed in this call, and the body that goes out ends the broadcast.
  EXPECT_EQ(XStandIn::json(x.requests().last()), (QJsonObject{{QStringLiteral("state"), QStringLiteral("END")}}));
}
