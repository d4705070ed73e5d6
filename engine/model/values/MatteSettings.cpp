/*
 * Reads and writes the person matte settings as JSON. Reading starts from a default value and
 * overwrites the members that are present, stopping at the first one that is invalid. Failures
 * carry the member's key in their detail, and their code tells a wrong type from an unknown
 * quality name.
 */
#include "engine/model/values/MatteSettings.h"

#include "support/Localized.h"

namespace pellavo {
namespace {

Failure mismatch(const char* key, const char* expected) {
  return makeFailure(localized("Kişi ayırma ayarları okunamadı"), QStringLiteral("typeMismatch"),
                     QStringLiteral("%1: Expected to decode %2.").arg(QLatin1String(key), QLatin1String(expected)));
}

// Missing and null leave `field` as it is.
std::optional<Failure> readBool(const QJsonObject& o, const char* key, bool& field) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  // The JSON numbers 0 and 1 are not Booleans and are refused.
  if (!v.isBool()) return mismatch(key, "Bool");
  field = v.toBool();
  return std::nullopt;
}

}  // namespace

QString MatteSettings::toString(Quality quality) {
  switch (quality) {
    case Quality::automatic: return QStringLiteral("auto");
    case Quality::balanced: return QStringLiteral("balanced");
    case Quality::best: return QStringLiteral("best");
  }
  // Reached only by a value outside the enum.
  return QStringLiteral("auto");
}

std::optional<MatteSettings::Quality> MatteSettings::qualityFromString(QStringView name) {
  if (name == QLatin1String("auto")) return Quality::automatic;
  if (name == QLatin1String("balanced")) return Quality::balanced;
  if (name == QLatin1String("best")) return Quality::best;
  return std::nullopt;
}

// Writes all seven members, those at their defaults included, so a stored object does not depend
// on later defaults.
QJsonObject toJson(const MatteSettings& s) {
  return QJsonObject{
      {QStringLiteral("quality"), MatteSettings::toString(s.quality)},
      {QStringLiteral("keepObjects"), s.keepObjects},
      {QStringLiteral("mainOnly"), s.mainOnly},
      {QStringLiteral("desk"), s.desk},
      {QStringLiteral("matchLight"), s.matchLight},
      {QStringLiteral("usePlate"), s.usePlate},
      {QStringLiteral("matchGrain"), s.matchGrain},
  };
}

Result<MatteSettings> matteSettingsFromJson(const QJsonValue& json) {
  if (!json.isObject()) return mismatch("matte", "Dictionary");
  const QJsonObject o = json.toObject();
  // Members that are skipped below keep the defaults set here.
  MatteSettings s;
  const QJsonValue quality = o.value(QLatin1String("quality"));
  if (!quality.isUndefined() && !quality.isNull()) {
    if (!quality.isString()) return mismatch("quality", "String");
    const auto q = MatteSettings::qualityFromString(quality.toString());
    // The type was right but the name is unknown, hence a code other than "typeMismatch". Names
    // are compared with case, so "Auto" fails.
    if (!q)
      return makeFailure(localized("Kişi ayırma ayarları okunamadı"), QStringLiteral("dataCorrupted"),
                         QStringLiteral("quality: Cannot initialize Quality from invalid String value %1").arg(quality.toString()));
    s.quality = *q;
  }
  const QJsonValue desk = o.value(QLatin1String("desk"));
  if (!desk.isUndefined() && !desk.isNull()) {
    if (!desk.isDouble()) return mismatch("desk", "Double");
    s.desk = desk.toDouble();
  }
  // Each key is paired with a pointer into `s`, so readBool() writes straight to the member. A
  // failure returns at once and the half-filled `s` is dropped.
  for (auto [key, field] : {std::pair{"keepObjects", &s.keepObjects}, std::pair{"mainOnly", &s.mainOnly},
                            std::pair{"matchLight", &s.matchLight}, std::pair{"usePlate", &s.usePlate},
                            std::pair{"matchGrain", &s.matchGrain}})
    if (auto f = readBool(o, key, *field)) return *f;
  return s;
}

}  // namespace pellavo
