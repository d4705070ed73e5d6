#include "app/shell/LaunchSound.h"

#include "support/Defaults.h"
#include "support/DiagnosticOptions.h"
#include "support/Paths.h"

#include <QFileInfo>

namespace pellavo {

bool boolSetting(const Defaults& defaults, const QString& key) {
  const QJsonValue value = defaults.value(key);
  if (value.isBool()) return value.toBool();
  if (value.isString()) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return false;
    const QChar first = text.front();
    return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T') ||
           first == QLatin1Char('t') || (first.isDigit() && first != QLatin1Char('0'));
  }
  return true;
}

bool launchFilmEnabled(const QHash<QString, QString>& snapshotOptions, const Defaults& defaults) {
  if (snapshotOptions.contains(QStringLiteral("splash"))) return true;
  return boolSetting(defaults, QStringLiteral("launch.film"));
}

bool launchFilmEnabled() { return launchFilmEnabled(uiSnapshotOptions(), Defaults::shared()); }

LaunchSound& LaunchSound::shared() {
  static LaunchSound sound(Defaults::shared(), Paths::resourcesDir());
  return sound;
}

void LaunchSound::prepare() {
  if (player_ || !boolSetting(defaults_, QStringLiteral("launch.sound"))) return;
  const QFileInfo file(resources_ + QStringLiteral("/launch.m4a"));
  if (file.isFile() && file.isReadable()) player_ = file.absoluteFilePath();
}

}  // namespace pellavo
