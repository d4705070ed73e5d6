/*
 * Turns a chat line's kind and a platform id into display text. chatLineBody() falls back on
 * kindLabel() for events without text.
 */
#include "studio/sidepanel/StageChatLine.h"

#include "support/Localized.h"

namespace pellavo {

QString StageChatLine::kindLabel() const {
  // There is no default case, so compilers can warn when a new Kind is not handled.
  switch (kind) {
    case Kind::message: return {};
    case Kind::follow: return localized("Yeni takipçi");
    case Kind::superChat: return localized("Süper Sohbet · %@", kindText);
    case Kind::subscription:
      return kindText.isEmpty() ? localized("Yeni abone") : localized("Abone · %@", kindText);
    case Kind::member:
    case Kind::gift:
    case Kind::tip: return kindText;
  }
  return {};
}

QString platformDisplayName(const QString& platform) {
  if (platform == QLatin1String("youtube")) return QStringLiteral("YouTube");
  if (platform == QLatin1String("twitch")) return QStringLiteral("Twitch");
  if (platform == QLatin1String("kick")) return QStringLiteral("Kick");
  if (platform == QLatin1String("x")) return QStringLiteral("X");
  // An unknown id is shown as it is.
  return platform;
}

QString chatLineBody(const StageChatLine& m) {
  QString body = m.kind == StageChatLine::Kind::message || !m.text.isEmpty() ? m.text : m.kindLabel();
  // A follow without text gives two spaces and its label; a gift with neither text nor kindText
  // stays empty.
  return body.isEmpty() ? body : QStringLiteral("  ") + body;
}

}  // namespace pellavo
