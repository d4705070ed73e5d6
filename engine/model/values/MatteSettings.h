#pragma once
// How the person matte of a camera layer is made. A plain value that layers
// carry; the matte engine reads it.

#include "support/Result.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo {

struct MatteSettings {
  // "auto" is a C++ keyword; the stored name stays "auto".
  enum class Quality { automatic, balanced, best };

  Quality quality = Quality::automatic;
  bool keepObjects = false;
  bool mainOnly = false;
  double desk = 0;
  bool matchLight = true;
  bool usePlate = true;
  bool matchGrain = true;

  bool operator==(const MatteSettings&) const = default;

  static QString toString(Quality quality);
  static std::optional<Quality> qualityFromString(QStringView name);
};

QJsonObject toJson(const MatteSettings& settings);
// Every member is optional: missing or null takes the default above. A member
// that is present must have the right type (and "quality" a known name).
Result<MatteSettings> matteSettingsFromJson(const QJsonValue& json);

}  // namespace pellavo
