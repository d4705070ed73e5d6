#include "platforms/feeds/TwitchSignIn.h"
#include "platforms/feeds/testing/FeedStandIn.h"
#include "platforms/feeds/tests/FeedsTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace pellavo {
namespace {

using test::finish;

// A body that is not a JSON object gives an empty object, but its raw bytes go along as the third
// field. That is where the plain text of the 500 case in DeviceCodeReplies comes from.
TwitchAPI::FormReply form(int status, const char* body) {
  const QByteArray bytes(body);
  return {status, QJsonDocument::fromJson(bytes).object(), bytes};
}

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(TwitchSignIn, DeviceCodeReplies) {
  auto code = TwitchAPI::readDeviceCode(
      form(200, R"({"device_code":"d","user_code":"ABCD","verification_uri":"https://www.twitch.tv/activate","interval":1})"), kNow);
  ASSERT_TRUE(code);
  // An interval of 1 is raised to 2, and a missing one becomes 5. Without "expires_in" the code
  // lasts 1800 seconds, so from noon until 12:30.
  EXPECT_EQ(code->interval, 2);
  EXPECT_EQ(code->expires, kNow.addSecs(1800));
  EXPECT_EQ(TwitchAPI::readDeviceCode(form(200, R"({"device_code":"d","user_code":"A","verification_uri":"https://t/a"})"), kNow)->interval, 5);

  struct Case {
    int status;
    const char* body;
    QString payload;
  } failures[] = {
      {200, R"({"device_code":"d","user_code":"A","message":"eksik"})", QStringLiteral("eksik")},
      {200, R"({"device_code":"d","user_code":"A","verification_uri":"adres değil"})", QString()},
      {400, R"({"status":400,"message":"invalid CLIENT id"})", QStringLiteral("istemci kimliği tanınmadı (invalid CLIENT id)")},
      {500, "Sunucu hatası", QStringLiteral("Sunucu hatası")},
  };
  for (const auto& c : failures) {
    auto result = TwitchAPI::readDeviceCode(form(c.status, c.body), kNow);
    ASSERT_FALSE(result) << c.body;
    auto error = OAuthError::from(result.failure());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, OAuthError::Kind::badResponse);
    // An empty payload in the table means that only the error kind is checked for that row.
    if (!c.payload.isEmpty()) {
      EXPECT_EQ(error->payload, c.payload) << c.body;
    }
  }
}

TEST(TwitchSignIn, PollReplies) {
  auto token = TwitchAPI::readPoll(form(200, R"({"access_token":"a"})"), kNow);
  ASSERT_TRUE(token);
  const auto& t = std::get<OAuthToken>(*token);
  // Without "expires_in" the token is taken to last 14400 seconds, four hours from kNow. A missing
  // refresh token is not an error.
  EXPECT_EQ(t.expires, kNow.addSecs(14400));
  EXPECT_FALSE(t.refresh);
  // Waiting and slowing down are successful results with their own types, so a caller can go on
  // polling. The first is read from "message", the second from "error".
  EXPECT_TRUE(std::holds_alternative<TwitchAPI::PollPending>(*TwitchAPI::readPoll(form(400, R"({"message":"authorization_pending"})"), kNow)));
  EXPECT_TRUE(std::holds_alternative<TwitchAPI::PollSlowDown>(*TwitchAPI::readPoll(form(400, R"({"error":"slow_down"})"), kNow)));

  // Messages are matched without regard to case, and an unknown one is passed on in lower case:
  // "Garip" becomes "garip". With an empty body the payload falls back to the HTTP status.
  struct Case {
    int status;
    const char* body;
    OAuthError::Kind kind;
    QString payload;
  } failures[] = {
      {400, R"({"message":"authorization_denied"})", OAuthError::Kind::denied, QStringLiteral("Twitch'te izin verilmedi")},
      {400, R"({"message":"Invalid Device Code"})", OAuthError::Kind::badResponse, QStringLiteral("kodun süresi doldu; yeniden dene")},
      {500, "", OAuthError::Kind::badResponse, QStringLiteral("HTTP 500")},
      {400, R"({"message":"Garip"})", OAuthError::Kind::badResponse, QStringLiteral("garip")},
  };
  for (const auto& c : failures) {
    auto result = TwitchAPI::readPoll(form(c.status, c.body), kNow);
    ASSERT_FALSE(result) << c.body;
    EXPECT_EQ(OAuthError::from(result.failure()), (OAuthError{c.kind, c.payload})) << c.body;
  }
}

TEST(TwitchSignIn, FormsGoToTheOAuthHost) {
  testing::FeedStandIn server;
  server.reply("POST /oauth2/device", 200,
               R"({"device_code":"d","user_code":"ABCD","verification_uri":"https://www.twitch.tv/activate","expires_in":600})");
  const FeedEndpoints endpoints = test::standInEndpoints(server.base());
  auto code = finish(TwitchAPI::startDeviceCode(endpoints, QStringLiteral("istemci")));
  ASSERT_TRUE(code);
  EXPECT_EQ(code->user, QStringLiteral("ABCD"));
  const auto& request = server.requests().last();
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  // Compared in encoded form: the colons within a scope are %3A and the space between two scopes
  // is %20.
  EXPECT_TRUE(request.body.contains("scopes=channel%3Aread%3Astream_key%20channel%3Amanage%3Abroadcast"));

  server.reply("POST /oauth2/revoke", 400, R"({"message":"bilinmeyen"})");
  // Revoking reports success even though the server answers 400.
  EXPECT_TRUE(finish(TwitchAPI::revoke(endpoints, QStringLiteral("istemci"), QStringLiteral("belirtec"))));
  EXPECT_EQ(TwitchAPI::oauthConfig(endpoints, QStringLiteral("i"), std::nullopt).token.path(), QStringLiteral("/oauth2/token"));
}

}  // namespace
}  // namespace pellavo
