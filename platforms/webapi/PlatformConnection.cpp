#include "platforms/webapi/PlatformConnection.h"
#include "platforms/webapi/KickAPI.h"
#include "platforms/webapi/XAPI.h"
#include "platforms/webapi/YouTubeAPI.h"
#include "support/Localized.h"
#include "support/LogLine.h"

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

struct Identity {
  QString displayName;
  std::optional<QString> channelSlug;
};

QCoro::Task<Result<Identity>> readIdentity(PlatformEndpoints endpoints, Platform platform, QString access) {
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (web) switch (*web) {
    case WebPlatform::youtube: {
      auto channel = co_await YouTubeAPI::myChannel(endpoints, access);
      if (!channel) co_return channel.failure();
      co_return Identity{channel->title, std::nullopt};
    }
    case WebPlatform::kick: {
      auto channel = co_await KickAPI::channel(endpoints, access);
      if (!channel) co_return channel.failure();
      co_return Identity{channel->slug, channel->slug};
    }
    case WebPlatform::x: {
      auto handle = co_await XAPI::myHandle(endpoints, access);
      if (!handle) co_return handle.failure();
      co_return Identity{*handle, std::nullopt};
    }
    case WebPlatform::twitch:
      break;
      break;
  }
  co_return makeFailure(localized("Önce istemci kimliğini gir"), u"platform"_s);
}

}  // namespace

QCoro::Task<std::optional<AccountProfile>> readProfile(PlatformEndpoints endpoints, Platform platform, QString access, QString channelSlug) {
  AccountProfile p;
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (web) switch (*web) {
    case WebPlatform::youtube: {
      auto d = co_await YouTubeAPI::channelDetails(endpoints, access);
      if (!d) co_return std::nullopt;
      p.avatar = d->avatar;
      p.displayName = d->title;
      p.subscribers = d->subscribers;
      co_return p;
    }
    case WebPlatform::kick: {
      auto profile = co_await KickAPI::myProfile(endpoints, access);
      if (profile) {
        p.avatar = profile->avatar;
        p.displayName = profile->name;
      }
      // The handle comes from the slug, also when the profile could not be read.
      if (!channelSlug.isEmpty())
        p.handle = endpoints.kickWeb.host() + QLatin1Char('/') + channelSlug;
      if (!profile && !p.handle) co_return std::nullopt;
      co_return p;
    }
    case WebPlatform::x: {
      auto profile = co_await XAPI::myProfile(endpoints, access);
      if (!profile) co_return std::nullopt;
      p.avatar = profile->avatar;
      p.displayName = profile->name;
      p.handle = u"@"_s + profile->handle;
      co_return p;
    }
    case WebPlatform::twitch:
      break;
      break;
  }
  co_return std::nullopt;
}

QCoro::Task<Result<ConnectedAccount>> connectInBrowser(PlatformEndpoints endpoints, Platform platform, OAuthConfig config,
                                                       std::function<void(const OAuthToken&)> keepToken, Cancel cancel,
                                                       OAuthListenerSettings listener) {
  auto signedIn = co_await OAuth::authorize(config, platform, cancel, listener);
  if (!signedIn) co_return signedIn.failure();
  auto [token, reply] = *signedIn;
  if (keepToken) keepToken(token);
  auto identity = co_await readIdentity(endpoints, platform, token.access);
  if (!identity) {
    OAuth::fail(*reply, identity.failure());
    co_return identity.failure();
  }
  ConnectedAccount account;
  account.token = token;
  account.displayName = identity->displayName;
  account.channelSlug = identity->channelSlug;
  if (auto profile = co_await readProfile(endpoints, platform, token.access, identity->channelSlug.value_or(QString()))) {
    account.avatar = profile->avatar;
    if (profile->displayName) account.displayName = *profile->displayName;
    account.handle = profile->handle;
    account.subscribers = profile->subscribers;
  }
  std::optional<QUrl> picture;
  if (account.avatar) {
    const QUrl url(*account.avatar, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) picture = url;
  }
  reply->send(OAuthPage::Connected{account.displayName, picture});
  logLine(u"[yayın:"_s + toString(platform) + u"] hesap bağlandı: "_s + account.displayName);
  co_return account;
}

QCoro::Task<void> revokeAccess(PlatformEndpoints endpoints, Platform platform, OAuthToken token, QString clientID, QString clientSecret) {
  const bool refresh = token.refresh.has_value() && !token.refresh->isEmpty();
  const QString text = refresh ? *token.refresh : token.access;
  const std::optional<WebPlatform> web = webPlatform(platform);
  if (web) switch (*web) {
    case WebPlatform::youtube:
      co_await YouTubeAPI::revokeToken(endpoints, text);
      break;
    case WebPlatform::kick:
      co_await KickAPI::revokeToken(endpoints, text, refresh);
      break;
    case WebPlatform::x:
      co_await XAPI::revokeToken(endpoints, text, refresh, clientID, clientSecret);
      break;
    case WebPlatform::twitch:
      break;
      break;
  }
}

}  // namespace pellavo
