/*
 * Builds the set of service addresses and app ids from the settings, and joins request paths onto
 * those addresses. A replaced address may carry a path of its own, which join() keeps.
 */
#include "platforms/feeds/FeedEndpoints.h"

#include "support/Defaults.h"
#include "support/SettingsKeys.h"

namespace pellavo {

namespace {

QUrl setting(const Defaults& settings, const char* name, const char* fallback) {
  const auto value = findSetting(settings, keys::liveEndpoint.at(QLatin1String(name)));
  const QUrl url(value.value_or(QString::fromLatin1(fallback)));
  // A saved value without a host, such as a bare word or an empty text, gives way to the built-in
  // address.
  return url.isValid() && !url.host().isEmpty() ? url : QUrl(QString::fromLatin1(fallback));
}

}  // namespace

FeedEndpoints FeedEndpoints::fromSettings(const Defaults& settings) {
  FeedEndpoints e;
  e.twitchHelix = setting(settings, "twitchHelix", "https://api.twitch.tv/helix");
  e.twitchOAuth = setting(settings, "twitchOAuth", "https://id.twitch.tv");
  e.twitchEventSub = setting(settings, "twitchEventSub", "wss://eventsub.wss.twitch.tv");
  e.xAPI = setting(settings, "xAPI", "https://api.x.com");
  e.youtubeAPI = setting(settings, "youtubeAPI", "https://www.googleapis.com");
  e.youtubeUpload = setting(settings, "youtubeUpload", "https://www.googleapis.com");
  e.youtubeShortLink = setting(settings, "youtubeShortLink", "https://youtu.be");
  e.twitchClientID = readSetting(settings, keys::liveTwitchClientID).trimmed();
  e.xClientID = readSetting(settings, keys::liveXClientID).trimmed();
  return e;
}

// Trailing slashes are dropped from the base, so "/helix/" with "/users" gives "/helix/users". The
// path must bring its own leading slash, as none is added.
QUrl FeedEndpoints::join(const QUrl& base, const QString& path) {
  QUrl url = base;
  QString basePath = url.path();
  while (basePath.endsWith(QLatin1Char('/'))) basePath.chop(1);
  url.setPath(basePath + path);
  return url;
}

}  // namespace pellavo
