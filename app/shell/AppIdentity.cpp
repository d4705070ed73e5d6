#include "app/shell/AppIdentity.h"

namespace pellavo {

QString appId() { return QStringLiteral(PELLAVO_APP_ID); }
QString appVersion() { return QStringLiteral(PELLAVO_VERSION); }
QString appBuild() { return QStringLiteral(PELLAVO_BUILD); }

}  // namespace pellavo
