#include "platforms/webapi/PlatformEndpoints.h"
#include "support/Defaults.h"
#include "support/LogLine.h"
#include "support/SettingsKeys.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace pellavo {

namespace {

#ifndef PELLAVO_GOOGLE_CLIENT_ID
#define PELLAVO_GOOGLE_CLIENT_ID ""
#endif
#ifndef PELLAVO_KICK_CLIENT_ID
#define PELLAVO_KICK_CLIENT_ID ""
#endif
#ifndef PELLAVO_X_CLIENT_ID
#define PELLAVO_X_CLIENT_ID ""
#endif

void pick(const QJsonObject& set, const char* name, QUrl& target) {
  const QJsonValue value = set.value(QLatin1String(name));
  if (!value.isString()) return;
  const QUrl url(value.toString(), QUrl::StrictMode);
  if (mayCarryToken(url)) {
    target = url;
    return;
  }
  static bool told = false;
  if (!told) logLine(u"[yayın] platform adresi https değil, platformun kendi adresi kullanılıyor: "_s + url.host());
  told = true;
}

void pickText(const QJsonObject& set, const char* name, QString& target) {
  const QJsonValue value = set.value(QLatin1String(name));
  if (value.isString() && !value.toString().trimmed().isEmpty()) target = value.toString().trimmed();
}

}  // namespace

bool mayCarryToken(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  const QString host = url.host().toLower();
  return scheme == QLatin1String("http") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

PlatformEndpoints PlatformEndpoints::fromDefaults(const Defaults& defaults) {
  PlatformEndpoints e;
  e.googleClientID = QStringLiteral(PELLAVO_GOOGLE_CLIENT_ID);
  e.kickClientID = QStringLiteral(PELLAVO_KICK_CLIENT_ID);
  e.xClientID = QStringLiteral(PELLAVO_X_CLIENT_ID);
  if (auto set = findSetting(defaults, keys::platformsEndpoints)) {
    pick(*set, "youtubeAPI", e.youtubeAPI);
    pick(*set, "youtubeChat", e.youtubeChat);
    pick(*set, "googleAccounts", e.googleAccounts);
    pick(*set, "googleOAuth", e.googleOAuth);
    pick(*set, "kickAPI", e.kickAPI);
    pick(*set, "kickOAuth", e.kickOAuth);
    pick(*set, "kickWeb", e.kickWeb);
    pick(*set, "xAPI", e.xAPI);
    pick(*set, "xWeb", e.xWeb);
  }
  if (auto ids = findSetting(defaults, keys::platformsClientIDs)) {
    pickText(*ids, "google", e.googleClientID);
    pickText(*ids, "kick", e.kickClientID);
    pickText(*ids, "x", e.xClientID);
  }
  return e;
}

}  // namespace pellavo
