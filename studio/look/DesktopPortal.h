#pragma once
// The freedesktop desktop portal's Settings interface on the session bus.

#include "studio/look/Appearance.h"

#include <QDBusVariant>

namespace pellavo {

class DesktopPortal final : public PortalSettings {
  Q_OBJECT
 public:
  DesktopPortal();
  std::optional<QVariant> read(const QString& group, const QString& key) override;

 private slots:
  void onChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace pellavo
