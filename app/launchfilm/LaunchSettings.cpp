/*
 * Reads a stored setting leniently and combines it with the snapshot options into two answers:
 * whether the film plays, and at which time it is frozen. The overloads that take options decide
 * on their arguments alone, while the shorter ones pass in uiSnapshotOptions().
 */
#include "app/launchfilm/LaunchSettings.h"

#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/SettingsKeys.h"

#include <cmath>

namespace pellavo {

bool boolSetting(const Defaults& defaults, const Key<bool>& key) {
  const QJsonValue value = defaults.value(key.key());
  if (value.isBool()) return value.toBool();
  if (value.isDouble()) return value.toDouble() != 0;
  if (value.isString()) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    // Only the first character after trimming counts, so "YES" and "1" are true while "no", "0"
    // and even "0.5" are false, although the number 0.5 is true.
    return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T') ||
           first == QLatin1Char('t') || (first.isDigit() && first != QLatin1Char('0'));
  }
  return key.fallback;
}

bool shouldPlayLaunchFilm(const QHash<QString, QString>& snapshotOptions, const Defaults& defaults) {
  if (snapshotOptions.contains(QStringLiteral("splash"))) return true;
  if (!snapshotOptions.isEmpty()) return false;
  return boolSetting(defaults, keys::launchFilm);
}

bool shouldPlayLaunchFilm(const Defaults& defaults) { return shouldPlayLaunchFilm(uiSnapshotOptions(), defaults); }

std::optional<double> splashTime(const QHash<QString, QString>& snapshotOptions) {
  const auto found = snapshotOptions.constFind(QStringLiteral("splash"));
  if (found == snapshotOptions.constEnd()) return std::nullopt;
  bool ok = false;
  const double t = found->trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(t)) return std::nullopt;
  return t;
}

std::optional<double> splashTime() { return splashTime(uiSnapshotOptions()); }

}  // namespace pellavo
