/*
 * Keeps the pane to show: an option naming one replaces the default, and later writes signal only
 * a real change.
 */
#include "app/settings/SettingsRoute.h"

namespace pellavo {

SettingsRoute::SettingsRoute(const QHash<QString, QString>& options, QObject* parent) : QObject(parent) {
  if (const auto pane = settingsPaneFromRaw(options.value(QStringLiteral("settings")))) {
    pane_ = *pane;
    named_ = true;
  }
}

void SettingsRoute::setPane(SettingsPane pane) {
  if (pane == pane_) return;
  pane_ = pane;
  emit paneChanged(pane);
}

}  // namespace pellavo
