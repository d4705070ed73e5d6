#include "platforms/account/BrowserOpener.h"
#include "platforms/account/testing/MakerStandIn.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/PlatformConnection.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "platforms/webapi/testing/KickStandIn.h"
#include "platforms/webapi/testing/XStandIn.h"
#include "platforms/webapi/testing/YouTubeStandIn.h"
#include "platforms/webapi/tests/PlatformTestSupport.h"
#include "platform/keychain/Keychain.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "test/support/LoopbackPorts.h"
#include "test/support/LogCapture.h"
#include "test/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace pellavo;
using pellavo::test::finish;
using pellavo::testing::KickStandIn;
using pellavo::testing::MakerStandIn;
using pellavo::testing::XStandIn;
using pellavo::testing::YouTubeStandIn;

namespace {

// The user's browser: follows the authorization page's redirect back to the
// loopback listener and keeps the page it is left on.
class Browser {
 public:
  // The opener answers true at once and the fetch starts from the event loop, so the code that
  // asked for the browser is not re-entered from inside its own call. With client_ as the timer's
  // context, a fetch still pending when the browser is destroyed does not run.
  Browser() {
    installBrowserOpener([this](const QUrl& url) {
      QTimer::singleShot(0, &client_, [this, url] {
        QNetworkReply* reply = client_.get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
          // The page is stored before the flag is raised, so a test that waits for finished can
          // read the whole page.
          page = reply->readAll();
          finished = true;
          reply->deleteLater();
        });
      });
      return true;
    });
  }
  // The installed opener captures this, so it has to be replaced before the object goes away;
  // otherwise a later sign-in would call into a dead browser.
  ~Browser() { installBrowserOpener({}); }
  QByteArray page;
  bool finished = false;

 private:
  QNetworkAccessManager client_;
};

// Every file of the test's private home (settings, logs, data) as bytes.
QByteArray settingsAndLogs() {
  // The contents run together into one array, so a single contains() searches them all.
  // QDir::Hidden takes in dot files and dot folders. A file that can't be opened is skipped
  // without notice, which is why the caller also looks for text that must be there.
  QByteArray all;
  QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly)) all += file.readAll();
  }
  return all;
}

}  // namespace

// Plants recognisable values for each secret, runs a whole connect, save and revoke cycle, and
// then searches everything that was written for them.
TEST(PlatformConnection, KickConnectsThroughTheBrowserAndLeavesNoSecretInLogsOrSettings) {
  MakerStandIn identity;
  identity.authorizationCode = QStringLiteral("yetki-kodu-7f3a9");
  KickStandIn kick;
  kick.clientSecret = QStringLiteral("istemci-sirri-c41e");
  kick.validToken = QStringLiteral("kick-erisim-5d21b");
  kick.refreshToken = QStringLiteral("kick-yenileme-88e0");
  const QString streamKey =
      kick.channel.value(QLatin1String("stream")).toObject().value(QLatin1String("key")).toString();
  const QStringList secrets{identity.authorizationCode, kick.clientSecret, kick.validToken, kick.refreshToken,
                            streamKey};

  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("kickAPI"), kick.base().toString()},
                                                        {QStringLiteral("kickWeb"), kick.base().toString()},
                                                        {QStringLiteral("kickOAuth"), kick.base().toString()}}};
  OAuthConfig config = KickAPI::oauthConfig(kick.clientID, kick.clientSecret, endpoints.platforms());
  config.authorize = identity.url(QStringLiteral("/authorize"));
  // Capturing starts before the sign-in, so the lines of the connect and of the revocation are
  // both in the text searched at the end.
  pellavo::test::LogCapture log;
  Browser browser;

  // What the account keeps: the token in the keychain at once, names in the settings.
  pellavo::test::HeldPort held;
  OAuthListenerSettings listener;
  // The listener gets a socket that is already bound along with its port, so no other process can
  // take the port between choosing it and listening on it.
  listener.port = held.port();
  listener.heldSocket = held.socket();
  auto connected = finish(connectInBrowser(
      endpoints.platforms(), Platform::kick, config,
      [](const OAuthToken& token) {
        // The whole token goes to the keychain as compact JSON. The settings written further down
        // get only the client id and display names.
        keychainWrite(QString::fromUtf8(QJsonDocument(token.toJson()).toJson(QJsonDocument::Compact)),
                      QStringLiteral("kick.token"));
      },
      nullptr, listener));
  ASSERT_TRUE(connected.ok()) << connected.failure().detail.toStdString();
  keychainWrite(kick.clientSecret, QStringLiteral("kick.clientSecret"));
  (void)Defaults::shared().set(QStringLiteral("live.account.kick"),
                               QJsonObject{{QStringLiteral("clientID"), kick.clientID},
                                           {QStringLiteral("displayName"), connected->displayName},
                                           {QStringLiteral("channelSlug"), connected->channelSlug.value_or(QString())},
                                           {QStringLiteral("handle"), connected->handle.value_or(QString())},
                                           {QStringLiteral("avatar"), connected->avatar.value_or(QString())}});

  EXPECT_EQ(connected->token.access, kick.validToken);
  EXPECT_EQ(connected->channelSlug, QStringLiteral("deniz"));
  EXPECT_EQ(connected->displayName, QStringLiteral("Deniz"));
  // The host is the loopback address the endpoints point at, without scheme or port.
  EXPECT_EQ(connected->handle, QStringLiteral("127.0.0.1/deniz"));
  // The browser receives its last page on its own connection, which may finish after
  // connectInBrowser has returned, so the page is read only after this wait.
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return browser.finished; }));
  EXPECT_TRUE(browser.page.contains("Deniz"));
  const auto exchange = kick.requestsTo("POST", "/oauth/token");
  // An exact count of one shows that the code was exchanged once, and makes the index below valid.
  ASSERT_EQ(exchange.size(), 1);
  EXPECT_TRUE(exchange[0].body.contains("client_secret="));
  EXPECT_TRUE(exchange[0].body.contains("code_verifier="));
  EXPECT_TRUE(keychainRead(QStringLiteral("kick.token")).value_or(QString()).contains(kick.validToken));

  // Letting the account go revokes its refresh token.
  finish(revokeAccess(endpoints.platforms(), Platform::kick, connected->token));
  EXPECT_TRUE(log.contains(QStringLiteral("[kick] izin geri alındı: tamam")));
  const auto revoked = kick.requestsTo("POST", "/oauth/revoke");
  ASSERT_EQ(revoked.size(), 1);
  // The hint shows that the refresh token was chosen, although the account holds an access token
  // too.
  EXPECT_TRUE(revoked[0].query.contains("token_hint_type=refresh_token"));

  // Settings may still be only in memory; without the flush the scan could pass because nothing
  // had reached the disk.
  ASSERT_TRUE(Defaults::shared().flush().ok());
  const QByteArray files = settingsAndLogs();
  // The scan does read the settings and, when the run keeps one, the log file.
  EXPECT_TRUE(files.contains("\"channelSlug\": \"deniz\""));
  // The needle stops before the first non-ASCII letter of the Turkish log line, so it matches
  // whatever the source encoding.
  if (LogFile::shared().isOpen()) { EXPECT_TRUE(files.contains("izin geri al")); }
  const QByteArray logged = log.text().toUtf8();
  for (const QString& secret : secrets) {
    EXPECT_FALSE(files.contains(secret.toUtf8())) << secret.toStdString();
    EXPECT_FALSE(logged.contains(secret.toUtf8())) << secret.toStdString();
  }
}

TEST(PlatformConnection, FailedIdentityLeavesTheTokenKeptAndTheBrowserTold) {
  MakerStandIn identity;
  KickStandIn kick;
  // Without this id the token exchange still succeeds but the identity step fails, which separates
  // the two stages.
  kick.channel.remove(QStringLiteral("broadcaster_user_id"));
  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("kickAPI"), kick.base().toString()},
                                                        {QStringLiteral("kickOAuth"), kick.base().toString()}}};
  OAuthConfig config = KickAPI::oauthConfig(kick.clientID, std::nullopt, endpoints.platforms());
  config.authorize = identity.url(QStringLiteral("/authorize"));
  Browser browser;
  std::optional<OAuthToken> kept;
  pellavo::test::HeldPort held;
  OAuthListenerSettings listener;
  listener.port = held.port();
  listener.heldSocket = held.socket();
  auto connected = finish(connectInBrowser(
      endpoints.platforms(), Platform::kick, config, [&](const OAuthToken& t) { kept = t; }, nullptr, listener));
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.failure().status, 404);
  // The callback alone sets kept, so a value here proves that the token was handed over although
  // the connect as a whole failed.
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->access, kick.validToken);
  ASSERT_TRUE(pellavo::test::waitUntil([&] { return browser.finished; }));
  // The page shows the failure text HTML-escaped, so the expected text is escaped the same way
  // before comparing.
  EXPECT_TRUE(browser.page.contains(connected.failure().reply->text.toHtmlEscaped().toUtf8()));
}

namespace {

// Held bound for the process's life, so the refusal is never another program's server.
QUrl closedPort() {
  // Being static, the port is chosen on the first call and each later call returns the same
  // address.
  static const pellavo::test::RefusingPort refusing;
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusing.port()));
}

}  // namespace

TEST(TokenRevocation, RequestsAndLogLinesTable) {
  YouTubeStandIn google;
  KickStandIn kick;
  XStandIn x;
  x.clientSecret = QStringLiteral("x-sir");
  // Mixes characters that encoders treat differently. Google and Kick keep "-", "." and "~" and
  // send "+" as %2B and "/" as %2F, while X escapes all five. A bare "+" in a form would be read
  // as a space.
  const QString token = QStringLiteral("a-b.c~d+e/f");
  pellavo::test::PointedEndpoints endpoints{QJsonObject{{QStringLiteral("googleOAuth"), google.base().toString()},
                                                        {QStringLiteral("kickOAuth"), kick.base().toString()},
                                                        {QStringLiteral("xAPI"), x.base().toString()}}};
  pellavo::test::LogCapture log;

  finish(YouTubeAPI::revokeToken(endpoints.platforms(), token));
  auto r = google.requestsTo("POST", "/revoke").last();
  EXPECT_EQ(r.body, "token=a-b.c~d%2Be%2Ff");
  EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(r.hasHeader("Accept"));
  EXPECT_FALSE(r.hasHeader("Authorization"));

  finish(KickAPI::revokeToken(endpoints.platforms(), token, true));
  r = kick.requestsTo("POST", "/oauth/revoke").last();
  // Kick takes the token in the query and leaves the body empty. The argument true selects the
  // refresh_token hint, and the parameter is token_hint_type where X uses token_type_hint.
  EXPECT_EQ(r.query, "token=a-b.c~d%2Be%2Ff&token_hint_type=refresh_token");
  EXPECT_TRUE(r.body.isEmpty());
  EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");

  finish(XAPI::revokeToken(endpoints.platforms(), token, false, x.clientID, x.clientSecret));
  r = x.requestsTo("POST", "/2/oauth2/revoke").last();
  EXPECT_EQ(r.body, "token=a%2Db%2Ec%7Ed%2Be%2Ff&token_type_hint=access_token");
  // With a client secret, X gets id and secret joined by a colon in Basic authorization, and no
  // client_id in the body.
  EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("XISTEMCI:x-sir").toBase64());

  x.clientSecret.clear();
  // Without a secret the client id moves into the body. This one contains "&" and "=", so an
  // unescaped id would add a scope parameter; it must arrive as X%26scope%3Dadmin.
  x.clientID = QStringLiteral("X&scope=admin");
  finish(XAPI::revokeToken(endpoints.platforms(), QStringLiteral("t"), true, x.clientID, QString()));
  r = x.requestsTo("POST", "/2/oauth2/revoke").last();
  EXPECT_EQ(r.body, "token=t&token_type_hint=refresh_token&client_id=X%26scope%3Dadmin");
  EXPECT_FALSE(r.hasHeader("Authorization"));
  // Four successes so far: one each for Google and Kick, two for X.
  EXPECT_EQ(log.count(QStringLiteral("izin geri alındı: tamam")), 4);

  // Refusals and an unreachable service are logged with their status and still return.
  google.queue("POST", "/revoke", {400, R"({"error":"invalid_token"})", {}});
  kick.queue("POST", "/oauth/revoke", {400, "{}", {}});
  x.queue("POST", "/2/oauth2/revoke", {400, "{}", {}});
  finish(YouTubeAPI::revokeToken(endpoints.platforms(), token));
  finish(KickAPI::revokeToken(endpoints.platforms(), token, false));
  finish(XAPI::revokeToken(endpoints.platforms(), token, false, x.clientID, QString()));
  EXPECT_TRUE(log.contains(QStringLiteral("[youtube] izin geri alındı: yanıt 400")));
  EXPECT_TRUE(log.contains(QStringLiteral("[kick] izin geri alındı: HTTP 400")));
  EXPECT_TRUE(log.contains(QStringLiteral("[x] izin geri alındı: HTTP 400")));
  {
    pellavo::test::PointedEndpoints nowhere{QJsonObject{{QStringLiteral("googleOAuth"), closedPort().toString()},
                                                        {QStringLiteral("kickOAuth"), closedPort().toString()},
                                                        {QStringLiteral("xAPI"), closedPort().toString()}}};
    finish(YouTubeAPI::revokeToken(nowhere.platforms(), token));
    finish(KickAPI::revokeToken(nowhere.platforms(), token, false));
    finish(XAPI::revokeToken(nowhere.platforms(), token, false, x.clientID, QString()));
  }
  // A refused connection yields no HTTP status, so the logged number is 0.
  EXPECT_TRUE(log.contains(QStringLiteral("[youtube] izin geri alındı: yanıt 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("[kick] izin geri alındı: HTTP 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("[x] izin geri alındı: HTTP 0")));
  // Checked last, so it covers the success, refusal and unreachable lines together.
  EXPECT_FALSE(log.text().contains(token));
}
