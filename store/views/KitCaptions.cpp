#include "store/views/KitCaptions.h"

#include "support/Localized.h"

namespace pellavo {

namespace {

// The events in the order of their kinds, with their shown names.
std::optional<QString> eventName(const QString& name) {
  if (name == QLatin1String("follow")) return localized("Yeni takipçi");
  if (name == QLatin1String("subscription")) return localized("Yeni abone");
  if (name == QLatin1String("gift")) return localized("Hediye abonelik");
  if (name == QLatin1String("member")) return localized("Yeni üye");
  if (name == QLatin1String("superchat")) return localized("Süper Sohbet");
  if (name == QLatin1String("tip")) return localized("Bağış");
  return std::nullopt;
}

}  // namespace

KitCaptionInput KitCaptionInput::ofType(const QString& type) {
  KitCaptionInput in;
  in.moment = type == QLatin1String("moment");
  in.transition = type == QLatin1String("transition");
  in.look = type == QLatin1String("look");
  in.lens = type == QLatin1String("lens");
  in.type = type;
  return in;
}

QString kitKindCaption(const KitCaptionInput& in) {
  if (in.type) {
    const QString& t = *in.type;
    if (t == QLatin1String("background")) return localized("Arka plan · sahnenin arkasında kendi kendine oynar");
    if (t == QLatin1String("page")) return localized("Sayfa · yayın bu sayfadaki oynatıcıya çekilir");
    if (t == QLatin1String("interaction")) return localized("Etkileşim · izleyiciler sohbetten katılır");
    if (t == QLatin1String("chat")) return localized("Sohbet görünümü · sahnedeki sohbet öğesinde seçilir");
    if (t == QLatin1String("alert")) return localized("Uyarı · takip, abonelik ve bağışlarda yayında çıkar");
  }
  if (in.lens) return localized("Mercek · kamerada yüzü ve elleri izler");
  if (in.look) return localized("Görünüm · kamera, ekran ve görsel öğelerinin filtresi");
  if (in.transition) return localized("Geçiş · sahne değişirken oynar");
  if (in.moment) {
    QStringList names;
    for (const QString& e : in.events)
      if (const auto name = eventName(e)) names << *name;
    const QString joined = appLocale().toLower(names.join(QStringLiteral(", ")));
    if (joined.isEmpty()) return localized("An");
    return localized("An · %@ gelince çalar", joined);
  }
  QStringList parts{localized("Sahne")};
  if (in.cameras && *in.cameras >= 1) parts << localized("%lld kamera", qlonglong(*in.cameras));
  if (in.screens && *in.screens >= 1) parts << localized("%lld ekran paylaşımı", qlonglong(*in.screens));
  return parts.join(QStringLiteral(" · "));
}

QString clientDisplayName(const QString& client) {
  const QStringList pieces = client.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QString key = pieces.isEmpty() ? client : pieces.front().toLower();
  if (key.contains(QLatin1String("codex"))) return QStringLiteral("Codex");
  if (key.contains(QLatin1String("claude-code"))) return QStringLiteral("Claude Code");
  if (key.contains(QLatin1String("claude"))) return QStringLiteral("Claude");
  if (key.contains(QLatin1String("cursor"))) return QStringLiteral("Cursor");
  if (key.contains(QLatin1String("gemini"))) return QStringLiteral("Gemini");
  return client;
}

}  // namespace pellavo
