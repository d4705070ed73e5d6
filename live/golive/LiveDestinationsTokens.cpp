/*
 * Hands out access tokens for the accounts and renews them through OAuth shortly before they run
 * out. validToken is the core; tokenSource wraps it for holders that may outlive the account, and
 * twitchBroadcasterID takes a token its caller already has. Callers that arrive during a refresh
 * wait on the TokenRefresh kept at the account and read its outcome. Accounts are held by QPointer
 * because they can be deleted while a coroutine waits.
 */
#include "live/golive/LiveDestinations.h"

#include "live/golive/LiveCenter.h"

#include "platforms/feeds/TwitchAPI.h"
#include "live/golive/TokenRefresh.h"
#include "platform/keychain/Keychain.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

// A token with 61 seconds left is handed out as it is; one with exactly 60 is refreshed.
constexpr qint64 kValidityMarginSeconds = 60;

Failure tokenFailure(int status, QString message) { return makeFailure(std::move(message), u"token"_s, {}, status); }

}  // namespace

QCoro::Task<Result<QString>> LiveDestinations::validToken(PlatformAccount& accountRef) {
  QPointer<PlatformAccount> account(&accountRef);
  const QString name = displayName(account->platform());
  if (!account->token()) co_return tokenFailure(401, localized("%@ hesabı bağlı değil", name));
  if (center_.environment().now().secsTo(account->token()->expires) > kValidityMarginSeconds) co_return account->token()->access;

  // A platform that refused the refresh token refuses it again: asking at
  // every read would only hammer its token endpoint until the user reconnects.
  if (account->expired()) co_return tokenFailure(401, localized("%@ oturumu doldu; yeniden bağlan", name));

  // There is no co_await between this check and setRefreshing below, so on the one thread two
  // callers cannot both start a refresh. The shared_ptr copy keeps the outcome readable after the
  // account has dropped its own pointer.
  if (std::shared_ptr<TokenRefresh> running = account->refreshing()) {
    co_await running->done();
    const Result<OAuthToken>& shared = *running->outcome();
    if (!shared) co_return shared.failure();
    co_return shared->access;
  }

  // Copies, since the account may be gone before the request returns.
  const std::optional<QString> refreshText = account->token()->refresh;
  const std::optional<OAuthConfig> config = account->oauthConfig();
  if (!refreshText || refreshText->isEmpty() || !config)
    co_return tokenFailure(401, localized("%@ oturumu doldu; yeniden bağlan", name));

  auto refresh = std::make_shared<TokenRefresh>();
  account->setRefreshing(refresh);
  Result<OAuthToken> outcome = co_await OAuth::refresh(*config, *refreshText);
  // The account was deleted during the request. The refresh is still finished, because callers may
  // be waiting on it.
  if (!account) {
    refresh->finish(tokenFailure(0, localized("hesap yok")));
    co_return tokenFailure(0, localized("hesap yok"));
  }
  // Cleared before finish, so a later caller judges the account by its stored state instead of
  // joining a refresh that is over.
  account->setRefreshing(nullptr);

  if (outcome) {
    account->storeToken(*outcome);
    refresh->finish(outcome);
    co_return outcome->access;
  }

  Failure failure = outcome.failure();
  if (const auto oauth = OAuthError::from(failure)) {
    const QString why = oauth->description();
    // Only a rejection marks the account expired and stops further attempts. Other OAuth errors
    // get status 0 and keep the refresh token, so the next call tries again; failures that are not
    // OAuth errors pass on unchanged.
    if (oauth->kind == OAuthError::Kind::rejected) {
      account->setExpired(true);
      if (account->platform() == Platform::youtube) {
        logLine(u"[youtube] izin geçersiz; bağlantı ve kayıtlı YouTube bilgileri silindi"_s);
        account->setToken(std::nullopt);
        account->setDisplayName(std::nullopt);
        account->setSavedID(std::nullopt);
        account->setVerticalID(std::nullopt);
        account->setAvatar(std::nullopt);
        account->setHandle(std::nullopt);
        // With the token gone, the first check of validToken already answers, so the expired mark
        // is not needed.
        account->setExpired(false);
        keychainWrite(std::nullopt, PlatformAccount::itemKey(Platform::youtube, u".token"_s));
        account->save();
      }
      failure = tokenFailure(401, localized("%@ oturumu yenilenemedi (%@); yeniden bağlan", name, why));
    } else {
      failure = tokenFailure(0, localized("%@ oturumu şu an yenilenemedi (%@)", name, why));
    }
  }
  refresh->finish(failure);
  co_return failure;
}

std::function<QCoro::Task<Result<QString>>()> LiveDestinations::tokenSource(PlatformAccount& account) {
  QPointer<PlatformAccount> weak(&account);
  QPointer<LiveCenter> self(&center_);
  return [weak, self]() -> QCoro::Task<Result<QString>> {
    if (!weak || !self) co_return makeFailure(localized("hesap yok"), u"token"_s);
    co_return co_await self->destinations().validToken(*weak);
  };
}

QCoro::Task<Result<QString>> LiveDestinations::twitchBroadcasterID(PlatformAccount& accountRef, QString token) {
  QPointer<PlatformAccount> account(&accountRef);
  if (account->savedID() && !account->savedID()->isEmpty()) co_return *account->savedID();
  auto user = co_await TwitchAPI::currentUser(center_.environment().feeds(), token, account->clientIDInUse());
  if (!user) co_return user.failure();
  // Checked again after the request, before anything is written to the account.
  if (!account) co_return makeFailure(localized("hesap yok"), u"token"_s);
  account->setSavedID(user->id);
  // A slug that is already set is kept.
  if (account->channelSlug().isEmpty()) account->setChannelSlug(user->login);
  co_return user->id;
}

}  // namespace pellavo
