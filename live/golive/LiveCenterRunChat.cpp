// Chat while live: who may write (X and Twitch), and the start of the Twitch
// and X readers, which need more than the account's token.

#include "live/golive/LiveCenter.h"

#include "live/feeds/TwitchAPI.h"
#include "live/platforms/XAPI.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

namespace pellavo {

// The broadcast is taken by value, so the coroutine keeps its own copy while it is suspended. Both
// outcomes go to the notice hook if one is set: failures for 7 seconds, success for 4.
QCoro::Task<> LiveCenter::setXChatAudience(QString broadcast, XChatAudience audience) {
  // The centre may be destroyed during an await. This pointer then turns null, and it must be
  // tested after each await before any member or the notify lambda, which holds a bare this, is
  // used.
  QPointer<LiveCenter> self(this);
  const auto notify = [this](const QString& text, bool failed, double seconds) {
    if (runServices.notice) runServices.notice(text, failed, seconds);
  };
  Result<QString> token = co_await validToken(account(Platform::x));
  if (!self) co_return;
  if (!token) {
    notify(localized("X sohbet ayarı değişmedi: %@", token.failure().message), true, 7);
    co_return;
  }
  Result<void> set = co_await XAPI::setChatOption(*token, broadcast, audience);
  if (!self) co_return;
  if (!set) notify(localized("X sohbet ayarı değişmedi: %@", set.failure().message), true, 7);
  else notify(localized("X sohbeti: %@", label(audience)), false, 4);
}

// Runs in three steps, each needing the one before: token, broadcaster ID, then the setting
// itself. A failure at any step is logged and written to Twitch's status note.
QCoro::Task<> LiveCenter::setTwitchChatAudience(PlatformAccount& account, TwitchChatAudience audience) {
  QPointer<LiveCenter> self(this);
  // Guarded apart from the centre, because the reference parameter alone cannot tell whether the
  // account still exists after an await.
  QPointer<PlatformAccount> acc(&account);
  const auto failWith = [this](const Failure& failure) {
    logLine(QStringLiteral("[twitch] sohbet ayarı değişmedi: ") + failure.message);
    updateStatus(Platform::twitch, [&](Status& s) { s.note = localized("Sohbet ayarı değişmedi: %@", failure.message); });
  };
  Result<QString> token = co_await validToken(account);
  if (!self || !acc) co_return;
  if (!token) co_return failWith(token.failure());
  Result<QString> user = co_await twitchBroadcasterID(*acc, *token);
  if (!self || !acc) co_return;
  if (!user) co_return failWith(user.failure());
  Result<void> set =
      co_await TwitchAPI::setChatAudience(environment_.feeds(), *token, acc->effectiveClientID(), *user, audience);
  // The account is not touched after this await, so only the centre is tested.
  if (!self) co_return;
  if (!set) co_return failWith(set.failure());
  // Success is announced only during a live broadcast, while failures are noted in any phase.
  if (phase_.isLive() && runServices.notice) runServices.notice(localized("Twitch sohbeti: %@", label(audience)), false, 4);
}

// The token obtained here serves the ID lookup. The reader is handed a token source instead of
// this one token, and it starts only if both lookups succeed.
QCoro::Task<> LiveCenter::startTwitchChat(PlatformAccount& account) {
  QPointer<LiveCenter> self(this);
  QPointer<PlatformAccount> acc(&account);
  Result<QString> token = co_await validToken(account);
  if (!self || !acc) co_return;
  if (!token) {
    logLine(QStringLiteral("[twitch] sohbet başlatılamadı: ") + token.failure().message);
    co_return;
  }
  Result<QString> user = co_await twitchBroadcasterID(*acc, *token);
  if (!self || !acc) co_return;
  if (!user) {
    logLine(QStringLiteral("[twitch] sohbet başlatılamadı: ") + user.failure().message);
    co_return;
  }
  if (runServices.connectTwitch) runServices.connectTwitch(*user, acc->effectiveClientID(), tokenSource(*acc));
}

// The result is dropped: no reader starts, and a failure is not reported here.
QCoro::Task<> LiveCenter::checkTwitchToken(PlatformAccount& account) { (void)co_await validToken(account); }

// Finds the user ID first, then fills the start record by whose app is used. Failures are only
// logged, without a notice or a status note.
QCoro::Task<> LiveCenter::startXActivity(PlatformAccount& account) {
  QPointer<LiveCenter> self(this);
  QPointer<PlatformAccount> acc(&account);
  Result<QString> token = co_await validToken(account);
  if (!self || !acc) co_return;
  if (!token) {
    logLine(QStringLiteral("[x] sohbet başlatılamadı: ") + token.failure().message);
    co_return;
  }
  Result<QString> user = co_await XAPI::userID(*token);
  if (!self || !acc) co_return;
  if (!user) {
    logLine(QStringLiteral("[x] sohbet başlatılamadı: ") + user.failure().message);
    co_return;
  }
  XReaderStart start;
  start.userID = *user;
  start.token = tokenSource(*acc);
  // An account with its own app brings its bearer, client ID and secret and sets no relay.
  // Otherwise the shared client ID goes with a relay address, and neither bearer nor secret is
  // filled in.
  if (acc->ownApp()) {
    start.bearer = acc->appBearer();
    start.clientID = acc->clientID();
    start.clientSecret = acc->clientSecret();
  } else {
    start.clientID = environment_.platforms().xClientID;
    QUrl relay = environment_.base();
    QString path = relay.path();
    // Keeps the join right with or without a trailing slash: "/api" and "/api/" both give
    // "/api/v1/x/activity".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    relay.setPath(path + QStringLiteral("v1/x/activity"));
    start.relay = relay.toString();
  }
  if (runServices.connectX) runServices.connectX(start);
}

}  // namespace pellavo
