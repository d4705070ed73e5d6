#include "live/golive/LiveFormatting.h"
#include "live/golive/TokenRefresh.h"
#include "support/Defaults.h"
#include "support/Localized.h"
#include "support/SettingsKeys.h"
#include "live/golive/tests/GoLiveFixture.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/tests/KeychainStandIn.h"
#include "platform/keychain/tests/KeyringSession.h"
#include "platforms/account/BrowserOpener.h"
#include "test/support/ChildRun.h"
#include "test/support/FinishTask.h"
#include "test/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>

using namespace pellavo;
using namespace Qt::Literals::StringLiterals;

namespace {

class PlatformAccountTest : public test::GoLiveFixture {
 protected:
  // The body of a successful token answer. Its 3600 seconds of life put the new token well clear
  // of the next refresh, so a test that counts requests sees just the refresh it provoked.
  static QByteArray tokenReply(const QString& access, const QString& refresh) {
    return QJsonDocument(QJsonObject{{u"access_token"_s, access},
                                     {u"refresh_token"_s, refresh},
                                     {u"expires_in"_s, 3600},
                                     {u"token_type"_s, u"bearer"_s}})
        .toJson();
  }
  // With 30 seconds left, validToken() refreshes before it hands out a token;
  // ValidTokenWithoutRefresh shows that 65 seconds are still enough. The refresh token is r1, so a
  // stored r2 proves that the answer was saved.
  static OAuthToken soonExpiring(int seconds = 30) {
    return OAuthToken{u"old"_s, u"r1"_s, QDateTime::currentDateTimeUtc().addSecs(seconds)};
  }
};

// Walks the accounts as they are with no stored record. Platforms that work with a stream key
// alone start with useAccount off, and TikTok and Instagram start vertical.
TEST_F(PlatformAccountTest, FirstStartDefaults) {
  LiveCenter& c = center();
  for (PlatformAccount* a : c.destinations().accounts()) {
    const Platform p = a->platform();
    SCOPED_TRACE(toString(p).toStdString());
    EXPECT_FALSE(a->enabled());
    EXPECT_EQ(a->useAccount(), !isKeyOnly(p));
    EXPECT_EQ(a->vertical(), p == Platform::tiktok || p == Platform::instagram);
    // YouTube and Twitch come with an ingest server filled in, while Kick, X and custom start
    // empty. Platforms in neither group are left unchecked.
    const bool preset = p == Platform::youtube || p == Platform::twitch;
    if (preset) { EXPECT_FALSE(a->server().isEmpty()); }
    if (p == Platform::kick || p == Platform::x || p == Platform::custom) { EXPECT_TRUE(a->server().isEmpty()); }
    EXPECT_FALSE(a->ownApp());
  }
  EXPECT_TRUE(record(Platform::youtube).isEmpty()) << "loading alone writes no record";
}

// A stored value counts only where the platform permits it and the JSON type fits. Instagram keeps
// its stored vertical = false, though its default is true, but its useAccount = true is dropped.
// The same dual = true is kept for YouTube and ignored for Kick.
TEST_F(PlatformAccountTest, StoredValuesThatThePlatformForbidsAreIgnored) {
  storeRecord(Platform::instagram, {{u"useAccount"_s, true}, {u"vertical"_s, false}});
  storeRecord(Platform::twitch, {{u"vertical"_s, true}, {u"oneClick"_s, true}});
  storeRecord(Platform::linkedin, {{u"vertical"_s, true}});
  storeRecord(Platform::kick, {{u"dual"_s, true}, {u"enabled"_s, u"yes"_s}, {u"oneClick"_s, true}});
  storeRecord(Platform::youtube, {{u"dual"_s, true}, {u"server"_s, 5}});
  LiveCenter& c = center();
  EXPECT_FALSE(c.destinations().account(Platform::instagram).useAccount());
  EXPECT_FALSE(c.destinations().account(Platform::instagram).vertical());
  EXPECT_FALSE(c.destinations().account(Platform::twitch).vertical());
  EXPECT_FALSE(c.destinations().account(Platform::linkedin).vertical());
  EXPECT_FALSE(c.destinations().account(Platform::kick).dual());
  EXPECT_FALSE(c.destinations().account(Platform::kick).enabled()) << "a value of another type reads as unset";
  EXPECT_TRUE(c.destinations().account(Platform::youtube).dual());
  // The stored server is the number 5, not a string, so the account falls back to the preset
  // address.
  EXPECT_EQ(c.destinations().account(Platform::youtube).server(), defaultIngestServer(Platform::youtube, c.environment().settings()));
}

// A record can lack the ownApp flag or hold one that disagrees with its client ID, so loading
// derives the answer. For Twitch, an ID other than the built-in one means an own app even with
// ownApp = false, unless oneClick is also stored; then the flag stands. X respects a stored false
// without oneClick, and YouTube does not infer an own app from the ID alone. The first case also
// shows that spaces around the ID do not count.
TEST_F(PlatformAccountTest, OwnAppLoadRules) {
  struct Case {
    Platform platform;
    QJsonObject stored;
    bool ownApp;
  };
  const std::vector<Case> cases = {
      {Platform::twitch, {{u"clientID"_s, u" "_s + test::kBuiltInTwitch + u" "_s}, {u"ownApp"_s, true}}, false},
      {Platform::twitch, {{u"clientID"_s, u"başka"_s}, {u"ownApp"_s, false}}, true},
      {Platform::twitch, {{u"clientID"_s, u"başka"_s}, {u"ownApp"_s, false}, {u"oneClick"_s, true}}, false},
      {Platform::twitch, {{u"clientID"_s, u""_s}}, false},
      // Kick's record is compared with Kick's own built-in app, not Twitch's.
      {Platform::kick, {{u"clientID"_s, test::kBuiltInKick}}, false},
      {Platform::kick, {{u"clientID"_s, test::kBuiltInTwitch}}, true},
      {Platform::kick, {{u"clientID"_s, u"KENDI"_s}, {u"oneClick"_s, true}, {u"ownApp"_s, true}}, true},
      {Platform::youtube, {{u"clientID"_s, u"kendi"_s}}, false},
      {Platform::x, {{u"clientID"_s, u"kendi"_s}}, true},
      {Platform::x, {{u"clientID"_s, test::kBuiltInX}}, false},
      {Platform::x, {{u"clientID"_s, u"kendi"_s}, {u"ownApp"_s, false}}, false},
  };
  for (const Case& k : cases) {
    storeRecord(k.platform, k.stored);
    // The rules run while an account loads, so each case needs a new center after its record is
    // stored.
    restart();
    EXPECT_EQ(center().destinations().account(k.platform).ownApp(), k.ownApp)
        << toString(k.platform).toStdString() << " " << QJsonDocument(k.stored).toJson(QJsonDocument::Compact).constData();
  }
}

// A setter such as setEnabled() writes the record without a call to save(). QJsonObject returns
// its keys sorted, so the expected list has to be alphabetical.
TEST_F(PlatformAccountTest, SavedRecordShape) {
  PlatformAccount& a = center().destinations().account(Platform::youtube);
  a.setEnabled(true);
  QJsonObject r = record(Platform::youtube);
  EXPECT_EQ(QStringList(r.keys()),
            (QStringList{u"clientID"_s, u"enabled"_s, u"oneClick"_s, u"ownApp"_s, u"server"_s, u"slug"_s,
                         u"useAccount"_s, u"vertical"_s}));
  // Written so that the next load takes ownApp literally. Without it, a Twitch record with a
  // foreign client ID and ownApp = false would load as an own app, as the second case of
  // OwnAppLoadRules shows.
  EXPECT_TRUE(r.value(u"oneClick"_s).toBool());
  a.setDisplayName(u"Kanal"_s);
  a.setSavedID(u"akış"_s);
  a.setDual(true);
  a.setVerticalID(u"dikey"_s);
  r = record(Platform::youtube);
  EXPECT_EQ(r.value(u"displayName"_s).toString(), u"Kanal"_s);
  EXPECT_TRUE(r.value(u"dual"_s).toBool());
  // Clearing an optional value removes its entry instead of storing false or null. savedID was not
  // cleared and has to survive the same save.
  a.setDual(false);
  a.setVerticalID(std::nullopt);
  a.setDisplayName(std::nullopt);
  a.save();
  r = record(Platform::youtube);
  EXPECT_FALSE(r.contains(u"dual"_s));
  EXPECT_FALSE(r.contains(u"verticalID"_s));
  EXPECT_FALSE(r.contains(u"displayName"_s));
  EXPECT_TRUE(r.contains(u"savedID"_s));
}

// The spent mark belongs to one pair of server and key. Setting the same pair again keeps it, and
// changing either half clears it and removes it from the record.
TEST_F(PlatformAccountTest, KeySpentFollowsServerAndKey) {
  PlatformAccount& a = center().destinations().account(Platform::tiktok);
  a.setServer(u"rtmp://127.0.0.1/a"_s);
  a.setKey(u"k1"_s);
  a.setKeySpent(true);
  EXPECT_TRUE(record(Platform::tiktok).value(u"keySpent"_s).toBool());
  EXPECT_TRUE(a.needsNewKey());
  // Setting equal values has to leave the mark alone, or filling in the same form again would make
  // a used key look fresh.
  a.setServer(u"rtmp://127.0.0.1/a"_s);
  a.setKey(u"k1"_s);
  EXPECT_TRUE(a.keySpent()) << "the same server and key again";
  a.setKey(u"k2"_s);
  EXPECT_FALSE(a.keySpent());
  EXPECT_FALSE(record(Platform::tiktok).contains(u"keySpent"_s));
  a.setKeySpent(true);
  // The other half of the pair: the key stays k2 and the new server alone clears the mark.
  a.setServer(u"rtmp://127.0.0.1/b"_s);
  EXPECT_FALSE(a.keySpent());
  EXPECT_FALSE(center().destinations().account(Platform::facebook).needsNewKey()) << "no per-stream key there";

  // Each secret has its own keychain item, named after the platform and the secret, as in
  // tiktok.streamKey.
  a.setKey(u"gizli"_s);
  a.setAppBearer(u"taşıyıcı"_s);
  a.setClientSecret(u"sır"_s);
  EXPECT_EQ(keychainRead(u"tiktok.streamKey"_s), u"gizli"_s);
  // An empty text deletes the item: the reads below return nullopt, not an empty string.
  a.setKey(QString());
  a.setAppBearer(QString());
  a.setClientSecret(QString());
  EXPECT_EQ(keychainRead(u"tiktok.streamKey"_s), std::nullopt);
  EXPECT_EQ(keychainRead(u"tiktok.appBearer"_s), std::nullopt);
  EXPECT_EQ(keychainRead(u"tiktok.clientSecret"_s), std::nullopt);
  // A stored true keySpent makes the loaded account write its record again.
  storeRecord(Platform::rumble, {{u"keySpent"_s, true}});
  restart();
  EXPECT_TRUE(center().destinations().account(Platform::rumble).keySpent());
  // The stored record held nothing but keySpent, so this entry shows that loading wrote the record
  // again.
  EXPECT_TRUE(record(Platform::rumble).value(u"oneClick"_s).toBool());
}

// Making the accounts, as the studio does while it starts, asks the keychain
// nothing. A view that asks without waiting gets the sign-in with changed();
// a secret set before that answer arrives is not replaced by it.
TEST_F(PlatformAccountTest, SecretsAreReadAtFirstUseNotWhenTheAccountsAreMade) {
  // Has to be in place before the writes and before center(), so that it holds the stored secrets
  // and counts the lookups made while the accounts are created.
  pellavo::testing::KeychainStandIn keychain;
  const OAuthToken stored{u"erişim"_s, u"yenileme"_s, QDateTime::currentDateTimeUtc().addSecs(3600)};
  keychainWrite(QString::fromUtf8(QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact)), u"twitch.token"_s);
  keychainWrite(u"eski"_s, u"custom.streamKey"_s);
  LiveCenter& c = center();
  EXPECT_EQ(keychain.lookups(), 0);

  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  // nullopt means not read yet, which differs from false, meaning not connected. Asking also
  // starts the read in the background, whose answer the wait below picks up.
  EXPECT_EQ(twitch.connectedIfRead(), std::nullopt);
  int changes = 0;
  QObject::connect(&twitch, &PlatformAccount::changed, [&changes] { ++changes; });
  ASSERT_TRUE(test::waitUntil([&] { return twitch.connectedIfRead().has_value(); }));
  // The answer is announced once. A second signal would make listening views update again for the
  // same state.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(twitch.connectedIfRead(), true);
  ASSERT_TRUE(twitch.token());
  EXPECT_EQ(twitch.token()->access, u"erişim"_s);

  PlatformAccount& custom = c.destinations().account(Platform::custom);
  EXPECT_EQ(custom.connectedIfRead(), std::nullopt);
  // The read that connectedIfRead() started may still be under way here, and it could bring back
  // the old text eski. The edit has to win whichever of the two finishes first.
  custom.setKey(u"yeni"_s);
  ASSERT_TRUE(test::waitUntil([&] { return keychain.stored(u"custom.streamKey"_s) == u"yeni"_s; }));
  // The background answer, whichever it read, lands after the edit and is dropped.
  ASSERT_TRUE(test::waitUntil([&] { return keychain.lookups() >= 12; }));
  // Delivers results still queued for this thread. Without it the check could pass just because
  // the late answer had not arrived yet.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(custom.key(), u"yeni"_s);
}

// Typed secrets count at once but are written only when committed, once, and
// only when they changed; a setter writes once; a refusal is reported.
TEST_F(PlatformAccountTest, TypedSecretsAreWrittenOnceWhenCommitted) {
  using Secret = PlatformAccount::Secret;
  PlatformAccount& a = center().destinations().account(Platform::custom);
  const QString item = u"custom.streamKey"_s;
  (void)keychainRead(item);  // earlier writes of the item land before the stand-in
  // Installed after the read above, so its write count starts at zero for this item.
  pellavo::testing::KeychainStandIn keychain;
  a.setServer(u"rtmp://127.0.0.1/live"_s);
  // Each keystroke replaces the value in memory, which is enough for isReady(), and the keychain
  // sees none of the partial texts.
  for (const QString& typed : {u"a"_s, u"an"_s, u"ana"_s, u"anah"_s}) a.editSecret(Secret::streamKey, typed);
  EXPECT_TRUE(a.isReady());
  EXPECT_EQ(keychain.writes(item), 0);
  a.commitSecret(Secret::appBearer);  // another secret: nothing of the key
  a.commitSecret(Secret::streamKey);
  // Writes finish in the background. Reading the item first lets the pending write land, so the
  // count on the next line is complete.
  EXPECT_EQ(keychainRead(item), u"anah"_s);
  EXPECT_EQ(keychain.writes(item), 1);
  // Neither a commit without an edit nor an edit back to the committed text causes a write, so the
  // count stays at 1.
  a.commitSecret();  // nothing typed since
  a.editSecret(Secret::streamKey, u"anah"_s);  // the same text again
  a.commitSecret();
  EXPECT_EQ(keychainRead(item), u"anah"_s);
  EXPECT_EQ(keychain.writes(item), 1);
  a.setKey(u"anah"_s);  // a setter writes, also the same text
  EXPECT_EQ(keychainRead(item), u"anah"_s);
  EXPECT_EQ(keychain.writes(item), 2);

  // A refused write must not lose what the user typed. The account keeps the value and reports
  // secretProblem(), and the next write that succeeds clears the report.
  keychain.setRefusing(true);
  a.editSecret(Secret::streamKey, u"yeni"_s);
  a.commitSecret();
  // The refusal comes back from a background write, so the problem appears some time after
  // commitSecret() has returned.
  ASSERT_TRUE(test::waitUntil([&] { return a.secretProblem().has_value(); }));
  EXPECT_EQ(a.key(), u"yeni"_s);
  EXPECT_EQ(keychainRead(item), u"yeni"_s) << "kept in memory for the run";
  keychain.setRefusing(false);
  a.setKey(u"son"_s);
  ASSERT_TRUE(test::waitUntil([&] { return !a.secretProblem().has_value(); }));
  EXPECT_EQ(keychain.stored(item), u"son"_s);
}

TEST_F(PlatformAccountTest, OAuthConfigurations) {
  PlatformAccount& kick = center().destinations().account(Platform::kick);
  auto builtIn = kick.oauthConfig();
  ASSERT_TRUE(builtIn);
  EXPECT_EQ(builtIn->clientID, test::kBuiltInKick);
  EXPECT_FALSE(builtIn->hasSecret());
  EXPECT_EQ(builtIn->token.path(), u"/v1/oauth/kick/token"_s);
  EXPECT_EQ(builtIn->token.port(), standIn.base().port());
  kick.setClientID(u"kendi"_s);
  EXPECT_EQ(kick.oauthConfig()->clientID, test::kBuiltInKick) << "built-in while ownApp is off";
  kick.setOwnApp(true);
  // A secret of spaces counts as none, so hasSecret() stays false even though a text was set.
  kick.setClientSecret(u"  "_s);
  EXPECT_EQ(kick.oauthConfig()->clientID, u"kendi"_s);
  EXPECT_FALSE(kick.oauthConfig()->hasSecret());
  EXPECT_EQ(kick.clientIDInUse(), u"kendi"_s);
  // A blank ID does not fall back to the built-in app while ownApp is on: there is then no
  // configuration at all.
  kick.setClientID(u"  "_s);
  EXPECT_FALSE(kick.oauthConfig()) << "own app without an id";
  EXPECT_FALSE(center().destinations().account(Platform::tiktok).oauthConfig());
  EXPECT_EQ(center().destinations().account(Platform::twitch).clientIDInUse(), test::kBuiltInTwitch);
}

// Three ways validToken() can end without a request: no token, a token with enough time left, and
// an expiring token with no usable client configuration. Both failures carry status 401, and their
// messages tell a missing connection from an ended session.
TEST_F(PlatformAccountTest, ValidTokenWithoutRefresh) {
  LiveCenter& c = center();
  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  auto none = test::finish(c.destinations().validToken(twitch));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.failure().status, 401);
  EXPECT_EQ(none.failure().message, localized("%@ hesabı bağlı değil", u"Twitch"_s));

  // With 65 seconds left the token is returned as it is, which puts the refresh margin somewhere
  // between 30 and 65 seconds.
  twitch.storeToken(OAuthToken{u"fresh"_s, u"r"_s, QDateTime::currentDateTimeUtc().addSecs(65)});
  EXPECT_EQ(test::finish(c.destinations().validToken(twitch)).valueOr(QString()), u"fresh"_s);

  twitch.storeToken(soonExpiring());
  twitch.setOwnApp(true);
  // The blank ID on an own app leaves no OAuth configuration, so the expiring token cannot be
  // refreshed.
  twitch.setClientID(u" "_s);
  auto blank = test::finish(c.destinations().validToken(twitch));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.failure().status, 401);
  EXPECT_EQ(blank.failure().message, localized("%@ oturumu doldu; yeniden bağlan", u"Twitch"_s));
  EXPECT_EQ(standIn.requests().size(), 0);
}

// Refresh tokens can be good for one use, so parallel refreshes with the same r1 could fail each
// other. Callers that arrive during a refresh have to wait for its result.
TEST_F(PlatformAccountTest, ConcurrentCallersShareOneRefresh) {
  standIn.reply("POST /oauth2/token", 200, tokenReply(u"new"_s, u"r2"_s));
  LiveCenter& c = center();
  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  twitch.storeToken(soonExpiring());
  // QCoro tasks start running when they are called, so all three have asked for the token before
  // the first one is awaited.
  auto one = c.destinations().validToken(twitch);
  auto two = c.destinations().validToken(twitch);
  auto three = c.destinations().validToken(twitch);
  // Awaits the three in one task. The closure stays in a named variable because the coroutine
  // reaches its captures through it, and it has to live until finish() returns.
  auto all = [&]() -> QCoro::Task<QStringList> {
    QStringList out;
    for (auto* t : {&one, &two, &three}) {
      auto r = co_await std::move(*t);
      out << (r ? *r : r.failure().message);
    }
    co_return out;
  };
  EXPECT_EQ(test::finish(all()), (QStringList{u"new"_s, u"new"_s, u"new"_s}));
  EXPECT_EQ(standIn.count("POST /oauth2/token"), 1);
  // The shared refresh is released once done; a leftover one would hand later callers an old
  // result.
  EXPECT_EQ(twitch.refreshing(), nullptr);
  const auto stored = keychainRead(u"twitch.token"_s);
  ASSERT_TRUE(stored);
  // The rotated refresh token has to reach the keychain too, or the next start would try the
  // replaced r1.
  EXPECT_EQ(OAuthToken::fromJson(QJsonDocument::fromJson(stored->toUtf8()).object())->refresh, u"r2"_s);
}

// An invalid_grant answer is final. The account is marked expired, and later calls fail with 401
// without asking the platform, until a new token is stored.
TEST_F(PlatformAccountTest, RefusedRefreshMarksExpiredAndFailsFast) {
  standIn.reply("POST /oauth2/token", 400, R"({"error":"invalid_grant","error_description":"no"})");
  LiveCenter& c = center();
  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  twitch.storeToken(soonExpiring());
  auto first = test::finish(c.destinations().validToken(twitch));
  ASSERT_FALSE(first);
  EXPECT_EQ(first.failure().status, 401);
  // The full message contains the platform's reason in parentheses, so just the first 20
  // characters are compared. In the Turkish text they end inside the word yenilenemedi, before the
  // reason.
  EXPECT_TRUE(first.failure().message.startsWith(localized("%@ oturumu yenilenemedi (%@); yeniden bağlan", u"Twitch"_s, u""_s).left(20)))
      << first.failure().message.toStdString();
  EXPECT_TRUE(twitch.expired());
  EXPECT_TRUE(twitch.token().has_value()) << "Twitch keeps its token and name";
  auto again = test::finish(c.destinations().validToken(twitch));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.failure().status, 401);
  EXPECT_EQ(standIn.count("POST /oauth2/token"), 1) << "no second request until the user reconnects";
  // Connecting again clears the mark.
  standIn.reply("POST /oauth2/token", 200, tokenReply(u"new"_s, u"r2"_s));
  // The new token is also about to expire, so validToken() has to send a request again. Getting
  // new back proves that the mark no longer blocks it.
  twitch.storeToken(soonExpiring());
  EXPECT_FALSE(twitch.expired());
  EXPECT_EQ(test::finish(c.destinations().validToken(twitch)).valueOr(QString()), u"new"_s);
}

// YouTube treats the same refusal differently from Twitch: the token, the channel name and the
// saved IDs go, in memory and in storage.
TEST_F(PlatformAccountTest, RefusedYouTubeRefreshDropsTheConnection) {
  standIn.reply("POST /v1/oauth/google/token", 400, R"({"error":"invalid_grant"})");
  LiveCenter& c = center();
  PlatformAccount& youtube = c.destinations().account(Platform::youtube);
  youtube.storeToken(soonExpiring());
  youtube.setDisplayName(u"Kanal"_s);
  youtube.setSavedID(u"akış"_s);
  youtube.setVerticalID(u"dikey"_s);
  ASSERT_FALSE(test::finish(c.destinations().validToken(youtube)));
  EXPECT_FALSE(youtube.token());
  // With the connection gone there is nothing left to mark as expired, so the next call reports an
  // account that is not connected.
  EXPECT_FALSE(youtube.expired());
  EXPECT_FALSE(youtube.displayName());
  EXPECT_FALSE(record(Platform::youtube).contains(u"savedID"_s));
  EXPECT_EQ(keychainRead(u"youtube.token"_s), std::nullopt);
  auto next = test::finish(c.destinations().validToken(youtube));
  ASSERT_FALSE(next);
  EXPECT_EQ(next.failure().message, localized("%@ hesabı bağlı değil", u"YouTube"_s));
}

// A 503 says nothing about the token itself. The failure is not a 401, the old token stays and no
// expired mark is set, so the second call sends a second request.
TEST_F(PlatformAccountTest, PassingRefreshFailureLeavesTheTokenAndAsksAgain) {
  standIn.reply("POST /oauth2/token", 503, R"({"error":"temporarily_unavailable"})");
  LiveCenter& c = center();
  PlatformAccount& twitch = c.destinations().account(Platform::twitch);
  twitch.storeToken(soonExpiring());
  auto first = test::finish(c.destinations().validToken(twitch));
  ASSERT_FALSE(first);
  EXPECT_NE(first.failure().status, 401);
  EXPECT_FALSE(twitch.expired());
  EXPECT_EQ(twitch.token()->access, u"old"_s);
  (void)test::finish(c.destinations().validToken(twitch));
  EXPECT_EQ(standIn.count("POST /oauth2/token"), 2);
}

// A token source can outlive its account. restart() replaces the center between taking the source
// and calling it, and the call has to return a failure instead of reaching for the old account.
TEST_F(PlatformAccountTest, TokenSourceOfAGoneAccount) {
  LiveCenter& c = center();
  auto source = c.destinations().tokenSource(c.destinations().account(Platform::twitch));
  restart();
  auto result = test::finish(source());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.failure().message, localized("hesap yok"));
}

// Disconnecting removes the token and the display name but keeps what the user set up, namely the
// channel slug and the enabled switch. With no token stored, no request goes out.
TEST_F(PlatformAccountTest, DisconnectClearsTheConnectionOnly) {
  PlatformAccount& kick = center().destinations().account(Platform::kick);
  kick.setChannelSlug(u"kanal"_s);
  kick.setDisplayName(u"Kanal"_s);
  kick.setEnabled(true);
  kick.disconnect();  // no token: nothing to revoke
  EXPECT_FALSE(kick.token());
  EXPECT_FALSE(kick.displayName());
  EXPECT_EQ(kick.channelSlug(), u"kanal"_s);
  EXPECT_TRUE(kick.enabled());
  EXPECT_EQ(standIn.requests().size(), 0);
}

// Both sign-ins end with an error before anything starts. TikTok has no client ID; Kick has one
// for its own app, but its secret is blank.
TEST_F(PlatformAccountTest, ConnectWithoutConfiguration) {
  PlatformAccount& tiktok = center().destinations().account(Platform::tiktok);
  test::finish(tiktok.connect());
  EXPECT_EQ(tiktok.error(), localized("Önce istemci kimliğini gir"));
  // An early exit has to leave the account free, so that the user can enter the missing value and
  // try again.
  EXPECT_FALSE(tiktok.busy());
  PlatformAccount& kick = center().destinations().account(Platform::kick);
  kick.setOwnApp(true);
  kick.setClientID(u"kendi"_s);
  kick.setClientSecret(u"   "_s);
  test::finish(kick.connect());
  EXPECT_EQ(kick.error(), localized("Kick gizli anahtar (client secret) ister"));
}

// ---- Across processes, with a real Secret Service ----

bool isChild() { return !qEnvironmentVariableIsEmpty("PELLAVO_GOLIVE_CHILD"); }

using test::ChildRun;

// Passes on the name of the variable that isChild() looks at. In a normal run the Child tests skip
// themselves, and inside a child the tests that start children do.
ChildRun runChild(const char* filter, QProcessEnvironment env) {
  return test::runTestsInChild(filter, std::move(env), u"PELLAVO_GOLIVE_CHILD"_s);
}

// Both processes build this same constant, so the expiry is a fixed UTC time in whole seconds. The
// non-ASCII characters check that the text survives the way through the keyring.
const OAuthToken kRoundTrip{u"erişim ✓"_s, u"yenileme"_s, QDateTime(QDate(2030, 5, 1), QTime(8, 30, 15), Qt::UTC)};

// The writing half of the round trip. In a dry run the same calls are made, and the test also
// checks that the built-in configurations point at the dry-run service and that no settings are
// written.
TEST_F(PlatformAccountTest, ChildStoresToken) {
  if (!isChild()) GTEST_SKIP() << "runs in a child process";
  // Comes before the first center() call, so the accounts are made in dry-run mode.
  if (qEnvironmentVariableIsSet("PELLAVO_GOLIVE_DRYRUN")) setDryRun();
  PlatformAccount& x = center().destinations().account(Platform::x);
  x.storeToken(kRoundTrip);
  x.setKey(u"gizli anahtar"_s);
  if (dryRun()) {
    EXPECT_EQ(x.builtInOAuthConfig()->clientID, test::kBuiltInX);
    EXPECT_EQ(center().destinations().account(Platform::kick).builtInOAuthConfig()->token.host(), u"127.0.0.1"_s);
    EXPECT_EQ(center().destinations().account(Platform::kick).builtInOAuthConfig()->token.port(), dryRunServiceBase().port());
    x.setEnabled(true);
    center().setTitle(u"gösteri"_s);
    EXPECT_TRUE(record(Platform::x).isEmpty());
    EXPECT_TRUE(details().isEmpty());
  }
}

// The reading half. The parent chooses through the environment whether the secrets have to be
// there or have to be absent.
TEST_F(PlatformAccountTest, ChildReadsToken) {
  if (!isChild()) GTEST_SKIP() << "runs in a child process";
  PlatformAccount& x = center().destinations().account(Platform::x);
  if (qEnvironmentVariableIsSet("PELLAVO_GOLIVE_EXPECT_NONE")) {
    EXPECT_EQ(x.token(), std::nullopt);
    EXPECT_TRUE(x.key().isEmpty());
  } else {
    EXPECT_EQ(x.token(), kRoundTrip);
    EXPECT_EQ(x.key(), u"gizli anahtar"_s);
  }
  // Clears the keyring for the next pair of processes. If the first pair left its token behind,
  // the read after the dry run would find it and fail.
  x.disconnect();
  x.setKey(QString());
}

// Makes the center the way the studio does, on the shared Defaults, under the environment set by
// SnapshotRunsWriteNothing. Title and account changes have to leave both settings records absent.
TEST_F(PlatformAccountTest, ChildSnapshotRun) {
  if (!isChild()) GTEST_SKIP() << "runs in a child process";
  LiveServices n;
  n.chat = &chat;
  const std::unique_ptr<LiveCenter> studio =
      makeStudioLiveCenter(LiveEnvironment{.defaults = &Defaults::shared()}, std::move(n));
  LiveCenter& shared = *studio;
  // This test does not turn dry run on itself; the mode has to come from the environment it was
  // started with.
  EXPECT_TRUE(dryRun());
  shared.setTitle(u"gösteri"_s);
  shared.destinations().account(Platform::kick).setEnabled(true);
  EXPECT_FALSE(Defaults::shared().contains(keys::liveCenter.key()));
  EXPECT_FALSE(Defaults::shared().contains(PlatformAccount::recordKey(Platform::kick).key()));
  const auto youtube = shared.destinations().account(Platform::youtube).builtInOAuthConfig();
  // A YouTube configuration is optional here. If there is one, its token address has to lead to
  // the dry-run service.
  if (youtube) { EXPECT_EQ(youtube->token.port(), dryRunServiceBase().port()); }
}

TEST_F(PlatformAccountTest, SnapshotRunsWriteNothing) {
  if (isChild()) GTEST_SKIP() << "parent only";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"PELLAVO_BENCH"_s, dir.path());
  env.insert(u"PELLAVO_KEYCHAIN"_s, u"off"_s);
  env.insert(u"PELLAVO_UIDO"_s, u"route=golive"_s);
  const ChildRun run = runChild("PlatformAccountTest.ChildSnapshotRun", env);
  // The child's assertions reach the parent as its exit code, and the captured output is printed
  // to explain a failure.
  EXPECT_EQ(run.exitCode, 0) << run.output.constData();
}

// Four child runs in a fixed order: store, read back, store in a dry run, read and expect nothing.
// The last read shows that the dry run left nothing in the keyring, which works only because the
// first read removed its secrets.
TEST_F(PlatformAccountTest, TokenSurvivesANewProcessAndDryRunKeepsSecretsInMemory) {
  if (isChild()) GTEST_SKIP() << "parent only";
  pellavo::testing::KeyringSession session;
  QString why;
  if (!session.start(&why)) GTEST_SKIP() << "no gnome-keyring session here: " << why.toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"PELLAVO_KEYCHAIN"_s, u"on"_s);
  // Points the children at this session's keyring, so that they all share one store for the length
  // of the test.
  session.applyTo(env);

  ChildRun run = runChild("PlatformAccountTest.ChildStoresToken", env);
  // Stops here if storing failed, because the reading child would then report a misleading second
  // failure.
  ASSERT_EQ(run.exitCode, 0) << run.output.constData();
  run = runChild("PlatformAccountTest.ChildReadsToken", env);
  EXPECT_EQ(run.exitCode, 0) << run.output.constData();
  EXPECT_FALSE(run.output.contains("erişim")) << "a token reached the log";

  QProcessEnvironment dry = env;
  dry.insert(u"PELLAVO_GOLIVE_DRYRUN"_s, u"1"_s);
  run = runChild("PlatformAccountTest.ChildStoresToken", dry);
  ASSERT_EQ(run.exitCode, 0) << run.output.constData();
  // Copied from env, not from dry, so the reader looks into the real keyring instead of starting a
  // dry run of its own.
  QProcessEnvironment none = env;
  none.insert(u"PELLAVO_GOLIVE_EXPECT_NONE"_s, u"1"_s);
  run = runChild("PlatformAccountTest.ChildReadsToken", none);
  EXPECT_EQ(run.exitCode, 0) << run.output.constData();
}

}  // namespace

namespace {

// Prepares the Twitch device sign-in: a code to show, a token address to poll and a user lookup at
// the end. Waits run on a fake clock, so a test moves through the five-second poll interval
// without real time passing.
class TwitchSignInTest : public PlatformAccountTest {
 protected:
  void SetUp() override {
    PlatformAccountTest::SetUp();
    // Records the address instead of starting a browser, and returns true so that the sign-in
    // carries on as if one had opened.
    installBrowserOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
    standIn.reply("POST /oauth2/device", 200,
                  R"({"device_code":"dev","user_code":"ABCD-1234","verification_uri":"https://www.twitch.tv/activate",)"
                  R"("interval":5,"expires_in":20})");
    // The first poll raises polls to 1 and is told to keep waiting; the second raises it to 2 and
    // gets the token.
    standIn.on("POST /oauth2/token", [this](const pellavo::testing::FeedRequest&) {
      if (++polls < 2) return pellavo::testing::FeedReply{400, R"({"status":400,"message":"authorization_pending"})"};
      return pellavo::testing::FeedReply{200, tokenReply(u"erişim"_s, u"yenileme"_s)};
    });
    standIn.reply("GET /helix/users", 200,
                  R"({"data":[{"id":"42","login":"kanal","display_name":"Kanal","profile_image_url":"https://127.0.0.1/p.png"}]})");
  }
  // The opener's lambda holds this fixture, so it has to be removed before the fixture is
  // destroyed.
  void TearDown() override { installBrowserOpener(nullptr); }

  LiveEnvironment environment() {
    LiveEnvironment e = PlatformAccountTest::environment();
    e.clock = &clock;
    return e;
  }
  // Made at first use from the environment above. Tests of this class have to call this and not
  // center(), or the sign-in would not wait on their fake clock.
  LiveCenter& centre() {
    if (!mine) mine = std::make_unique<LiveCenter>(environment(), services());
    return *mine;
  }

  // Declared before mine, since members are destroyed in reverse order: the center goes first,
  // while the clock it points to still exists.
  FakeAccountClock clock;
  QList<QUrl> opened;
  int polls = 0;
  std::unique_ptr<LiveCenter> mine;
};

TEST_F(TwitchSignInTest, PollsUntilTheTokenThenKeepsTheUser) {
  PlatformAccount& twitch = centre().destinations().account(Platform::twitch);
  // Starts the sign-in without finishing it, so the test can look at each stage and move the clock
  // itself.
  auto running = twitch.connectTwitch();
  ASSERT_TRUE(test::waitUntil([&] { return twitch.deviceCode().has_value(); }));
  EXPECT_EQ(twitch.deviceCode(), u"ABCD-1234"_s);
  EXPECT_TRUE(twitch.busy());
  EXPECT_EQ(opened.size(), 1);
  // Matches the interval of 5 from the device answer, which makes the first poll due.
  clock.advance(5);
  ASSERT_TRUE(test::waitUntil([&] { return polls == 1; }));
  // The next wait starts only once the poll's answer is in.
  ASSERT_TRUE(test::waitUntil([&] { return clock.pending() > 0 || !twitch.busy(); }));
  clock.advance(5);
  ASSERT_TRUE(test::waitUntil([&] { return !twitch.busy(); }));
  EXPECT_EQ(twitch.token()->access, u"erişim"_s);
  // The ID and the names come from the user lookup that follows the token, so they are set once
  // the account is no longer busy.
  EXPECT_EQ(twitch.savedID(), u"42"_s);
  EXPECT_EQ(twitch.channelSlug(), u"kanal"_s);
  EXPECT_EQ(twitch.handle(), u"twitch.tv/kanal"_s);
  EXPECT_FALSE(twitch.deviceCode());
  EXPECT_EQ(record(Platform::twitch).value(u"displayName"_s).toString(), u"Kanal"_s);
}

TEST_F(TwitchSignInTest, CancelledSignInNeverStoresItsToken) {
  PlatformAccount& twitch = centre().destinations().account(Platform::twitch);
  auto running = twitch.connectTwitch();
  ASSERT_TRUE(test::waitUntil([&] { return twitch.deviceCode().has_value(); }));
  // Takes effect at once for the user, though the polling loop is still asleep and notices it when
  // it wakes.
  twitch.cancelSignIn();
  EXPECT_FALSE(twitch.busy());
  EXPECT_FALSE(twitch.deviceCode());
  // The handler would count the next poll as 6, which is not below 2, so a poll sent after the
  // cancel would get a token and be caught by the checks below.
  polls = 5;  // the platform would hand out a token at the next poll
  clock.advance(5);
  QCoreApplication::processEvents();
  clock.advance(5);
  QCoreApplication::processEvents();
  EXPECT_FALSE(twitch.token());
  EXPECT_EQ(standIn.count("POST /oauth2/token"), 0) << "the superseded loop stops at its next wake-up";
}

TEST_F(TwitchSignInTest, ExpiredCodeEndsTheSignIn) {
  // Replaces the fixture's handler with one that stays pending, so that the code's 20 seconds are
  // what ends the sign-in.
  standIn.on("POST /oauth2/token", [](const pellavo::testing::FeedRequest&) {
    return pellavo::testing::FeedReply{400, R"({"status":400,"message":"authorization_pending"})"};
  });
  PlatformAccount& twitch = centre().destinations().account(Platform::twitch);
  auto running = twitch.connectTwitch();
  ASSERT_TRUE(test::waitUntil([&] { return twitch.deviceCode().has_value(); }));
  while (twitch.busy()) {
    // Remembers the count so that the round ends when this step's poll has been sent or the
    // sign-in has stopped, whichever comes first.
    const int before = standIn.count("POST /oauth2/token");
    // The clock may move only when a wait is registered. Advancing it earlier would wake nobody,
    // and the loop would fall out of step with the polls.
    ASSERT_TRUE(test::waitUntil([&] { return clock.pending() > 0 || !twitch.busy(); }));
    clock.advance(5);
    ASSERT_TRUE(test::waitUntil([&] { return standIn.count("POST /oauth2/token") > before || !twitch.busy(); }));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(test::waitUntil([&] { return !twitch.busy(); }));
  ASSERT_TRUE(twitch.error());
  EXPECT_TRUE(twitch.error()->contains(localized("kodun süresi doldu; yeniden dene")));
  EXPECT_FALSE(twitch.deviceCode());
}

// Replaces two services with counters to see which chats are started. An enabled Kick account
// needs a channel slug but no token, and a disabled one is passed over.
TEST_F(PlatformAccountTest, AccountChatsStartOnlyWhatCanBeRead) {
  LiveCenter& c = center();
  QStringList kick;
  int permissionChecks = 0;
  c.services().connectKick = [&](const QString& slug) { kick << slug; };
  c.services().checkPermissions = [&] { ++permissionChecks; };
  c.destinations().account(Platform::kick).setEnabled(true);
  c.chats().connectAccountChats();
  EXPECT_TRUE(kick.isEmpty()) << "no channel slug";
  c.destinations().account(Platform::kick).setChannelSlug(u"kanal"_s);
  c.chats().connectAccountChats();
  EXPECT_EQ(kick, QStringList{u"kanal"_s}) << "Kick's reader needs no token";
  // Both calls checked the permissions, including the first, which found no chat to connect.
  EXPECT_EQ(permissionChecks, 2);
  c.destinations().account(Platform::kick).setEnabled(false);
  c.chats().connectAccountChats();
  EXPECT_EQ(kick.size(), 1);
}

}  // namespace

namespace {

TEST(SubscriberText, ShortensThousandsAndMillions) {
  EXPECT_EQ(subscriberText(999), localized("%@ abone", appLocale().toString(999)));
  const QString thousands = subscriberText(1250);
  const QString millions = subscriberText(3'400'000);
  EXPECT_TRUE(thousands.contains(appLocale().toString(1.2, 'f', 1))) << thousands.toStdString();
  EXPECT_TRUE(millions.contains(appLocale().toString(3.4, 'f', 1))) << millions.toStdString();
  EXPECT_TRUE(subscriberText(2000).contains(u'2')) << "a whole thousand has no decimal";
  EXPECT_FALSE(subscriberText(2000).contains(appLocale().decimalPoint()));
}

}  // namespace
