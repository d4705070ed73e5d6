// Connecting, refreshing the shown identity of, and disconnecting an account.
#include "live/golive/PlatformAccount.h"

#include "platforms/account/BrowserOpener.h"
#include "platforms/feeds/TwitchAPI.h"
#include "platforms/feeds/TwitchSignIn.h"
#include "live/golive/LiveCenter.h"
#include "platforms/webapi/PlatformConnection.h"
#include "platform/keychain/Keychain.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

// Every account is made by its centre, as its child.
LiveCenter* centerOf(QObject* parent) { return qobject_cast<LiveCenter*>(parent); }

// A login "abc" gives "twitch.tv/abc"; an empty one gives none, so no bare address is shown.
std::optional<QString> twitchHandle(const QString& login) {
  if (login.isEmpty()) return std::nullopt;
  return u"twitch.tv/"_s + login;
}

// Does nothing when the account's parent is not a LiveCenter or the service has not been set.
void checkPermissions(LiveCenter* center) {
  if (center && center->services().checkPermissions) center->services().checkPermissions();
}

}  // namespace

QString subscriberText(int64_t count) {
  // Compact: thousands and millions shortened, one decimal, in the interface language.
  const QLocale& locale = appLocale();
  const bool turkish = locale.language() == QLocale::Turkish;
  auto shortened = [&](double value, const QString& unit) {
    // Rounds down, so a count never reads higher than it is: 999,999 gives 999.9 thousand, not
    // 1000.
    const double tenths = std::floor(value * 10) / 10;
    // Drops the decimal when it is zero: 2,000 gives "2 B" in Turkish or "2K" otherwise, and 1,250
    // gives "1,2 B".
    return locale.toString(tenths, 'f', tenths == std::floor(tenths) ? 0 : 1) + unit;
  };
  QString number;
  if (count >= 1'000'000) {
    number = shortened(count / 1e6, turkish ? u" Mn"_s : u"M"_s);
  } else if (count >= 1'000) {
    number = shortened(count / 1e3, turkish ? u" B"_s : u"K"_s);
  } else {
    number = locale.toString(static_cast<qlonglong>(count));
  }
  return localized("%@ abone", number);
}

QCoro::Task<> PlatformAccount::connect() {
  if (platform_ == Platform::twitch) {
    co_await connectTwitch();
    co_return;
  }
  const std::optional<OAuthConfig> config = oauthConfig();
  if (!config) {
    setError(localized("Önce istemci kimliğini gir"));
    co_return;
  }
  // The user's own Kick app needs its secret for the token exchange; with the built-in app the
  // service does the exchange, so none is asked for.
  if (platform_ == Platform::kick && ownApp_ && clientSecret().trimmed().isEmpty()) {
    setError(localized("Kick gizli anahtar (client secret) ister"));
    co_return;
  }
  setBusy(true);
  setError(std::nullopt);
  // The account may be destroyed while the browser sign-in is pending, so self is tested after the
  // wait before any member is touched.
  QPointer<PlatformAccount> self(this);
  // The token is stored through the callback. If the sign-in reports a failure after that, the
  // failure branch below leaves the stored token in place.
  auto connected = co_await connectInBrowser(environment_.platforms(), platform_, *config, [self](const OAuthToken& token) {
    if (self) self->storeToken(token);
  });
  if (!self) co_return;
  if (!connected) {
    setError(connected.failure().userText());
    setBusy(false);
    co_return;
  }
  setDisplayName(connected->displayName);
  if (connected->channelSlug) setChannelSlug(*connected->channelSlug);
  setAvatar(connected->avatar);
  // YouTube shows its subscriber count in place of a handle, and none when the count is not given.
  if (platform_ == Platform::youtube) {
    setHandle(connected->subscribers ? std::optional<QString>(subscriberText(*connected->subscribers)) : std::nullopt);
  } else {
    setHandle(connected->handle);
  }
  save();
  checkPermissions(centerOf(parent()));
  setBusy(false);
}

QCoro::Task<> PlatformAccount::connectTwitch() {
  const QString clientID = clientIDInUse();
  if (clientID.isEmpty()) {
    setError(localized("Önce istemci kimliğini gir"));
    co_return;
  }
  // Each sign-in takes a new number. If attempt 1 is still polling when attempt 2 starts, it finds
  // the numbers differ and stops without touching the newer one's state.
  const int64_t mine = ++attempt_;
  setBusy(true);
  setError(std::nullopt);
  QPointer<PlatformAccount> self(this);
  const FeedEndpoints feeds = environment_.feeds();
  // The common ending for success and failure: it sets an error only if one is given, and does
  // nothing if the account is gone or another attempt has taken over.
  auto end = [self, mine](std::optional<QString> failure) {
    if (!self || self->attempt_ != mine) return;
    if (failure) self->setError(*failure);
    self->finishDeviceSignIn(mine);
  };
  const QString expiredText =
      OAuthError{OAuthError::Kind::badResponse, localized("kodun süresi doldu; yeniden dene")}.description();

  auto code = co_await TwitchAPI::startDeviceCode(feeds, clientID);
  if (!self) co_return;
  if (!code) co_return end(code.failure().userText());
  // A cancel while the code was being requested must not open the browser afterwards.
  if (attempt_ != mine) co_return;
  deviceCode_ = code->user;
  deviceURL_ = code->url;
  emit changed();
  openInBrowser(code->url);
  double interval = code->interval;
  // The expiry is a wall date; the waits run on the continuous clock.
  AccountClock& clock = environment_.time();
  // The remaining time is worked out once: with the clock at 100 and 900 seconds left, the
  // deadline is 1000. Later changes of the wall clock do not move it.
  const double deadline = clock.now() + QDateTime::currentDateTimeUtc().msecsTo(code->expires) / 1000.0;
  if (clock.now() >= deadline) co_return end(expiredText);

  for (;;) {
    co_await AccountSleep{clock, interval, nullptr};
    // Every wait in this loop is followed by this test, since a cancel, a new sign-in or the end
    // of the account can happen during any of them.
    if (!self || self->attempt_ != mine) co_return;
    auto poll = co_await TwitchAPI::pollDeviceCode(feeds, clientID, code->device);
    if (!self || self->attempt_ != mine) co_return;
    if (!poll) co_return end(poll.failure().userText());
    // The longer interval stays for the rest of the sign-in: 5 becomes 8, and a second request to
    // slow down makes it 11.
    if (std::holds_alternative<TwitchAPI::PollSlowDown>(*poll)) interval += 3;
    if (const auto* token = std::get_if<OAuthToken>(&*poll)) {
      const OAuthToken got = *token;
      // The user is fetched before the token is stored, so a failure here keeps neither the new
      // token nor half an identity.
      auto user = co_await TwitchAPI::currentUser(feeds, got.access, clientID);
      if (!self || self->attempt_ != mine) co_return;
      if (!user) co_return end(user.failure().userText());
      storeToken(got);
      setDisplayName(user->name);
      setChannelSlug(user->login);
      setSavedID(user->id);
      setAvatar(user->avatar);
      setHandle(twitchHandle(user->login));
      save();
      logLine(u"[twitch] hesap bağlandı: "_s + user->login);
      LiveCenter* center = centerOf(parent());
      checkPermissions(center);
      if (enabled_ && center) center->chats().connectAccountChats();
      co_return end(std::nullopt);
    }
    // Tested after the poll, so a code approved during the last wait is still picked up.
    if (clock.now() >= deadline) co_return end(expiredText);
  }
}

void PlatformAccount::finishDeviceSignIn(int64_t mine) {
  if (attempt_ != mine) return;
  busy_ = false;
  deviceCode_.reset();
  deviceURL_.reset();
  emit changed();
}

// Raising the number first makes a running sign-in outdated, and passing the raised number lets
// finishDeviceSignIn() clear the state. From 4 it becomes 5, and the loop holding 4 ends at its
// next test.
void PlatformAccount::cancelSignIn() { finishDeviceSignIn(++attempt_); }

// Failures are silent and leave the shown identity as it was. Nothing is asked without a token or
// while the account is not in use.
QCoro::Task<> PlatformAccount::refreshProfile() {
  if (!token() || !useAccount_) co_return;
  QPointer<PlatformAccount> self(this);
  LiveCenter* center = centerOf(parent());
  if (!center) co_return;
  auto access = co_await center->destinations().validToken(*this);
  if (!self || !access) co_return;
  if (platform_ == Platform::twitch) {
    auto user = co_await TwitchAPI::currentUser(environment_.feeds(), *access, clientIDInUse());
    if (!self || !user) co_return;
    setAvatar(user->avatar);
    setDisplayName(user->name);
    setHandle(twitchHandle(user->login));
    co_return;
  }
  auto profile = co_await readProfile(environment_.platforms(), platform_, *access, channelSlug_);
  if (!self || !profile) co_return;
  // Missing avatar and name keep their old values here, unlike in connect(), which clears them.
  // The YouTube subscriber line is replaced even when no count comes back.
  if (profile->avatar) setAvatar(profile->avatar);
  if (profile->displayName) setDisplayName(profile->displayName);
  if (platform_ == Platform::youtube) {
    setHandle(profile->subscribers ? std::optional<QString>(subscriberText(*profile->subscribers)) : std::nullopt);
  } else if (profile->handle) {
    setHandle(profile->handle);
  }
}

void PlatformAccount::disconnect() {
  LiveCenter* center = qobject_cast<LiveCenter*>(parent());
  const LiveServices* n = center ? &center->services() : nullptr;
  // A copy, because token() returns a reference to the member that is emptied below while the
  // token is still needed for revoking.
  const std::optional<OAuthToken> held = token();
  const std::optional<WebPlatform> web = webPlatform(platform_);
  if (web) switch (*web) {
    case WebPlatform::youtube:
      if (n && n->stopYouTube) n->stopYouTube();
      // The revocation is not awaited and its result is dropped, so the local sign-out goes ahead
      // whatever the platform answers.
      if (held) (void)revokeAccess(environment_.platforms(), platform_, *held);
      setVerticalID(std::nullopt);
      break;
    case WebPlatform::twitch:
      if (n && n->stopTwitch) n->stopTwitch();
      if (held) (void)TwitchAPI::revoke(environment_.feeds(), clientIDInUse(), held->access);
      break;
    case WebPlatform::kick:
      if (held) (void)revokeAccess(environment_.platforms(), platform_, *held);
      break;
    case WebPlatform::x: {
      if (n && n->stopX) n->stopX();
      // Without a built-in app the entered client id is the one in use, so its secret goes along
      // too; for the built-in app the secret is empty.
      const bool own = ownApp_ || !builtInOAuthConfig();
      if (held) (void)revokeAccess(environment_.platforms(), platform_, *held, clientIDInUse(), own ? clientSecret().trimmed() : QString());
      break;
    }
  }
  setToken(std::nullopt);
  // Reset directly, not through the setters, so these fields share one changed() and one save().
  // The client id, server, slug and the other secrets stay.
  displayName_.reset();
  savedID_.reset();
  avatar_.reset();
  handle_.reset();
  expired_ = false;
  emit changed();
  keychainWrite(std::nullopt, itemKey(platform_, u".token"_s));
  save();
  checkPermissions(center);
}

}  // namespace pellavo
