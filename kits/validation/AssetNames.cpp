#include "kits/validation/AssetNames.h"

#include <QRegularExpression>

namespace pellavo {

bool isShaderFileName(const QString& name) {
  static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,59}\\.metal\\z"));
  return form.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}

}  // namespace pellavo
