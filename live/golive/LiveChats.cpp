// Chat while live: who may write (X and Twitch), and the start of the
// readers (Twitch and X need more than the account's token).

#include "live/golive/LiveChats.h"

#include "live/golive/LiveCenter.h"

#include "platforms/feeds/TwitchAPI.h"
#include "platforms/webapi/XAPI.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

namespace pellavo {

// The tasks are dropped on purpose: a QCoro task runs on after its handle is gone, so the readers
// start side by side and none holds up this call.
void LiveChats::connectAccountChats() {
  const LiveServices& neighbours = center_.services();
  if (neighbours.checkPermissions) neighbours.checkPermissions();
  PlatformAccount& twitch = center_.destinations().account(Platform::twitch);
  // A saved Twitch token is checked even when Twitch is switched off; only an enabled account gets
  // a reader as well.
  if (twitch.token()) {
    if (twitch.enabled()) {
      (void)startTwitchChat(twitch);
    } else {
      (void)checkTwitchToken(twitch);
    }
  }
  PlatformAccount& kick = center_.destinations().account(Platform::kick);
  // Kick's reader is started from the channel name alone, with no token asked for, so an empty
  // name is the case to rule out.
  if (kick.enabled() && !kick.channelSlug().isEmpty() && neighbours.connectKick) neighbours.connectKick(kick.channelSlug());
  PlatformAccount& x = center_.destinations().account(Platform::x);
  if (x.enabled() && x.token()) (void)startXActivity(x);
}

// Needs an X broadcast that already exists, and sends nothing for the standard audience. The ID is
// copied into the coroutine, so a later change of the broadcast's own value cannot reach a request
// under way.
void LiveChats::applyXChat() {
  const std::optional<QString>& broadcast = center_.broadcast().xBroadcast();
  if (!broadcast || center_.xChat() == XChatAudience::standard) return;
  (void)setXChatAudience(*broadcast, center_.xChat());
}

// The choice "unchanged" leaves Twitch's own setting alone, so no request is made for it.
void LiveChats::applyTwitchChat() {
  PlatformAccount& twitch = center_.destinations().account(Platform::twitch);
  if (!twitch.enabled() || !twitch.token() || !twitch.useAccount() || center_.twitchChat() == TwitchChatAudience::unchanged)
    return;
  (void)setTwitchChatAudience(twitch, center_.twitchChat());
}

QCoro::Task<> LiveChats::setXChatAudience(QString broadcast, XChatAudience audience) {
  // The centre owns this object, so one guard on the centre covers both. After an await it must be
  // tested before center_ is read, since this may be gone too.
  QPointer<LiveCenter> self(&center_);
  // Captures the centre itself and not this. The hook is read at the moment of the notice, so one
  // installed during an await is still used.
  const auto notify = [&center = center_](const QString& text, bool failed, double seconds) {
    if (center.broadcast().runServices.notice) center.broadcast().runServices.notice(text, failed, seconds);
  };
  Result<QString> token = co_await center_.destinations().validToken(center_.destinations().account(Platform::x));
  if (!self) co_return;
  if (!token) {
    notify(localized("X sohbet ayarı değişmedi: %@", token.failure().message), true, 7);
    co_return;
  }
  Result<void> set = co_await XAPI::setChatOption(center_.environment().platforms(), *token, broadcast, audience);
  if (!self) co_return;
  if (!set) notify(localized("X sohbet ayarı değişmedi: %@", set.failure().message), true, 7);
  else notify(localized("X sohbeti: %@", label(audience)), false, 4);
}

// Token, broadcaster ID and request follow in that order, and the first failure ends the run
// through failWith. The audience in force on Twitch is not read back.
QCoro::Task<> LiveChats::setTwitchChatAudience(PlatformAccount& account, TwitchChatAudience audience) {
  QPointer<LiveCenter> self(&center_);
  QPointer<PlatformAccount> acc(&account);
  // Call this only after the centre has been found alive, since it writes to the broadcast through
  // a plain reference.
  const auto failWith = [&center = center_](const Failure& failure) {
    logLine(QStringLiteral("[twitch] sohbet ayarı değişmedi: ") + failure.message);
    center.broadcast().updateStatus(Platform::twitch, [&](LiveStatus& s) { s.note = localized("Sohbet ayarı değişmedi: %@", failure.message); });
  };
  Result<QString> token = co_await center_.destinations().validToken(account);
  if (!self || !acc) co_return;
  if (!token) co_return failWith(token.failure());
  Result<QString> user = co_await center_.destinations().twitchBroadcasterID(*acc, *token);
  // Both guards are tested again: the lookup was another suspension, and the account is used once
  // more for its client ID.
  if (!self || !acc) co_return;
  if (!user) co_return failWith(user.failure());
  Result<void> set =
      co_await TwitchAPI::setChatAudience(center_.environment().feeds(), *token, acc->effectiveClientID(), *user, audience);
  // The account is no longer needed from here on, so its disappearance does not hide the outcome.
  if (!self) co_return;
  if (!set) co_return failWith(set.failure());
  LiveBroadcast& broadcast = center_.broadcast();
  if (broadcast.phase().isLive() && broadcast.runServices.notice)
    broadcast.runServices.notice(localized("Twitch sohbeti: %@", label(audience)), false, 4);
}

// Ends in the connectTwitch hook, which installChatRunHooks() points at the chat hub. If no hook
// is set, the lookups still run but no reader starts.
QCoro::Task<> LiveChats::startTwitchChat(PlatformAccount& account) {
  QPointer<LiveCenter> self(&center_);
  QPointer<PlatformAccount> acc(&account);
  Result<QString> token = co_await center_.destinations().validToken(account);
  if (!self || !acc) co_return;
  if (!token) {
    logLine(QStringLiteral("[twitch] sohbet başlatılamadı: ") + token.failure().message);
    co_return;
  }
  Result<QString> user = co_await center_.destinations().twitchBroadcasterID(*acc, *token);
  if (!self || !acc) co_return;
  if (!user) {
    logLine(QStringLiteral("[twitch] sohbet başlatılamadı: ") + user.failure().message);
    co_return;
  }
  const LiveRunServices& run = center_.broadcast().runServices;
  // The reader receives a token source, not the token fetched above, which was needed only to look
  // up the ID.
  if (run.connectTwitch) run.connectTwitch(*user, acc->effectiveClientID(), center_.destinations().tokenSource(*acc));
}

// Only asks for a valid token and discards the answer; no reader starts and nothing is logged
// here.
QCoro::Task<> LiveChats::checkTwitchToken(PlatformAccount& account) { (void)co_await center_.destinations().validToken(account); }

// The token is needed first, because the user ID is looked up with it. A failure in either lookup
// is logged and leaves X without a reader, while the other platforms carry on.
QCoro::Task<> LiveChats::startXActivity(PlatformAccount& account) {
  QPointer<LiveCenter> self(&center_);
  QPointer<PlatformAccount> acc(&account);
  Result<QString> token = co_await center_.destinations().validToken(account);
  if (!self || !acc) co_return;
  if (!token) {
    logLine(QStringLiteral("[x] sohbet başlatılamadı: ") + token.failure().message);
    co_return;
  }
  Result<QString> user = co_await XAPI::userID(center_.environment().platforms(), *token);
  if (!self || !acc) co_return;
  if (!user) {
    logLine(QStringLiteral("[x] sohbet başlatılamadı: ") + user.failure().message);
    co_return;
  }
  XReaderStart start;
  start.userID = *user;
  start.token = center_.destinations().tokenSource(*acc);
  // The two branches fill different fields. An own app supplies bearer, client ID and secret;
  // otherwise the shared client ID is paired with a relay under the service's base address, and
  // the relay field being set is what tells the hub so.
  if (acc->ownApp()) {
    start.bearer = acc->appBearer();
    start.clientID = acc->clientID();
    start.clientSecret = acc->clientSecret();
  } else {
    start.clientID = center_.environment().platforms().xClientID;
    QUrl relay = center_.environment().base();
    QString path = relay.path();
    // A base path of "/api" would otherwise run into the suffix as "/apiv1/x/activity".
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    relay.setPath(path + QStringLiteral("v1/x/activity"));
    start.relay = relay.toString();
  }
  const LiveRunServices& run = center_.broadcast().runServices;
  if (run.connectX) run.connectX(start);
}

}  // namespace pellavo
