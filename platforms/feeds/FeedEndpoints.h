#pragma once
// Where the platform feeds send their requests, and the built-in app ids. Every host is a setting so
// that tests and staging point the calls at stand-ins; paths stay fixed in the
// callers.

#include <QString>
#include <QUrl>

namespace pellavo {

class Defaults;

struct FeedEndpoints {
  QUrl twitchHelix;     // ends in "/helix"
  QUrl twitchOAuth;     // "/oauth2/…" is appended
  QUrl twitchEventSub;  // "/ws?keepalive_timeout_seconds=30" is appended
  QUrl xAPI;
  QUrl youtubeAPI;
  QUrl youtubeUpload;
  QUrl youtubeShortLink;
  // The application's built-in apps ("live.twitch.clientID", "live.x.clientID"); empty when there is none.
  QString twitchClientID;
  QString xClientID;

  // From the settings "live.endpoint.<name>", each falling back to the platform's own host.
  static FeedEndpoints fromSettings(const Defaults& settings);

  // `base` with `path` appended to its path.
  static QUrl join(const QUrl& base, const QString& path);
};

}  // namespace pellavo
