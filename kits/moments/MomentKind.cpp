#include "kits/moments/MomentKind.h"

#include "support/Localized.h"

#include <optional>

namespace pellavo {

namespace {

// The stream events a moment may fire on, with their shown names.
std::optional<QString> eventName(const QString& name) {
  if (name == QLatin1String("follow")) return localized("Yeni takipçi");
  if (name == QLatin1String("subscription")) return localized("Yeni abone");
  if (name == QLatin1String("gift")) return localized("Hediye abonelik");
  if (name == QLatin1String("member")) return localized("Yeni üye");
  if (name == QLatin1String("superchat")) return localized("Süper Sohbet");
  if (name == QLatin1String("tip")) return localized("Bağış");
  return std::nullopt;
}

// "An · yeni takipçi, bağış gelince çalar": the events it fires on, in
// order and with repeats; names that are no stream event are skipped.
QString describeMoment(const QStringList& events) {
  QStringList names;
  for (const QString& e : events)
    if (const auto name = eventName(e)) names << *name;
  const QString joined = appLocale().toLower(names.join(QStringLiteral(", ")));
  if (joined.isEmpty()) return localized("An");
  return localized("An · %@ gelince çalar", joined);
}

}  // namespace

// The texts are written out whole, so the string table check sees every one.
// The moment centre logs its own removals, so the row has no removal line.
KitKind momentKitKind() {
  return {QStringLiteral("moment"), QStringLiteral("moments"), QStringLiteral("moments.json"), "[paket] an eklendi: ",
          [] { return localized("An"); }, [] { return localized("An eklenemedi."); },
          [] { return localized("An okunamadı."); },
          nullptr, false, "moment", "an", &describeMoment, false};
}

}  // namespace pellavo
