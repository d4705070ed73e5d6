#include "app/shell/AppIdentity.h"

#include <QGuiApplication>

namespace pellavo {

QString appId() { return QStringLiteral(PELLAVO_APP_ID); }
QString appVersion() { return QStringLiteral(PELLAVO_VERSION); }
QString appBuild() { return QStringLiteral(PELLAVO_BUILD); }

void nameApplication(QGuiApplication& app) {
  QGuiApplication::setApplicationName(QStringLiteral("Pellavo"));
  QGuiApplication::setApplicationVersion(appVersion());
  app.setProperty("buildNumber", appBuild());
  QGuiApplication::setDesktopFileName(QStringLiteral("pellavo"));
}

}  // namespace pellavo
