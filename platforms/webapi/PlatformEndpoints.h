#pragma once
// Where the platforms' web services are and which application identifiers the
// studio signs in with. Each address can be changed in the settings (tests
// point them at local stand-ins); one that could carry a token in clear to
// another machine is refused and the platform's own address kept.

#include <QString>
#include <QUrl>

namespace pellavo {

class Defaults;

struct PlatformEndpoints {
  QUrl youtubeAPI{QStringLiteral("https://www.googleapis.com")};
  QUrl youtubeChat{QStringLiteral("https://youtube.googleapis.com")};  // the live-chat stream
  QUrl googleAccounts{QStringLiteral("https://accounts.google.com")};
  QUrl googleOAuth{QStringLiteral("https://oauth2.googleapis.com")};  // token and revocation
  QUrl kickAPI{QStringLiteral("https://api.kick.com")};
  QUrl kickOAuth{QStringLiteral("https://id.kick.com")};
  QUrl kickWeb{QStringLiteral("https://kick.com")};  // the website's channel pages
  QUrl xAPI{QStringLiteral("https://api.x.com")};
  QUrl xWeb{QStringLiteral("https://x.com")};  // the authorization page

  // The application's own OAuth clients; empty when the build has none.
  QString googleClientID;
  QString kickClientID;
  QString xClientID;

  // From the settings "platforms.endpoints" (member name → address) and
  // "platforms.clientIDs" ("google", "kick", "x"); the defaults above otherwise.
  static PlatformEndpoints fromDefaults(const Defaults& defaults);
};

// An address may carry a token when it is https, or http to this machine.
bool mayCarryToken(const QUrl& url);

}  // namespace pellavo
