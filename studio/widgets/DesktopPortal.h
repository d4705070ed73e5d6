#pragma once
// The freedesktop desktop portal's Settings interface on the session bus.

#include "studio/widgets/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace pellavo {

class DesktopPortal final : public PortalSettings {
  Q_OBJECT
 public:
  explicit DesktopPortal(QDBusConnection bus = QDBusConnection::sessionBus());
  std::optional<QVariant> read(const QString& group, const QString& key) override;

 private slots:
  // The whole message: the signal's value arrives as a variant, sometimes two deep.
  void onChanged(const QDBusMessage& message);

 private:
  QDBusConnection bus_;
};

}  // namespace pellavo
