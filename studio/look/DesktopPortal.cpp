/*
 * Reads desktop settings through the portal and passes changes on as a signal. The blocking read
 * and the change slot send their values through the same unwrapping helper, so receivers get plain
 * values either way. Without a session bus there is no subscription and reads give nothing.
 */
#include "studio/look/DesktopPortal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace pellavo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal wraps its answers in a variant, and older ones in a second.
QVariant unwrap(QVariant value) {
  // One layer comes off per round, three at most. A 1 inside two variants takes two rounds, and
  // the third finds a plain value and stops.
  for (int depth = 0; depth < 3; ++depth) {
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
      value = value.value<QDBusVariant>().variant();
    } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
      QDBusVariant inner;
      value.value<QDBusArgument>() >> inner;
      value = inner.variant();
    } else {
      break;
    }
  }
  return value;
}

}  // namespace

DesktopPortal::DesktopPortal() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected())
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onChanged(QString, QString, QDBusVariant)));
}

std::optional<QVariant> DesktopPortal::read(const QString& group, const QString& key) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusInterface portal(kService, kPath, kInterface, bus);
  if (!portal.isValid()) return std::nullopt;
  // The call blocks its thread, so the wait is cut to half a second. A timeout comes back as an
  // error message and ends as nullopt below.
  portal.setTimeout(500);
  const QDBusMessage reply = portal.call(QStringLiteral("Read"), group, key);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().constFirst());
}

void DesktopPortal::onChanged(const QString& group, const QString& key, const QDBusVariant& value) {
  emit settingChanged(group, key, unwrap(value.variant()));
}

std::unique_ptr<PortalSettings> makeDesktopPortalSettings() { return std::make_unique<DesktopPortal>(); }

}  // namespace pellavo
