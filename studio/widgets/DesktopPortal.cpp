/*
 * Reads desktop settings over D-Bus and reports their changes. The constructor subscribes to the
 * change signal, read asks for one value and waits for the answer, and both ways pass the value
 * through unwrap, so callers get the plain value however deeply it was wrapped.
 */
#include "studio/widgets/DesktopPortal.h"

#include "support/LogLine.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace pellavo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal wraps its answers in a variant, and older ones in a second.
QVariant unwrap(QVariant value) {
  // Each pass removes one layer. A number wrapped twice takes two passes, and the third finds
  // nothing to remove and stops; the limit keeps the loop short for any answer.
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

DesktopPortal::DesktopPortal(QDBusConnection bus) : bus_(std::move(bus)) {
  // Without a bus the object still works as an empty source: read returns nothing and no change is
  // ever reported.
  if (!bus_.isConnected()) return;
  if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onChanged(QDBusMessage))))
    logLine("[görünüm] masaüstü ayar değişiklikleri izlenemiyor");
}

std::optional<QVariant> DesktopPortal::read(const QString& group, const QString& key) {
  if (!bus_.isConnected()) return std::nullopt;
  // A plain call: QDBusInterface would first introspect the portal, a second round trip.
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << group << key;
  // Blocks the calling thread for up to 500 ms. A timeout or an absent portal comes back as an
  // error message, which the next check turns into nullopt.
  const QDBusMessage reply = bus_.call(call, QDBus::Block, 500);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().constFirst());
}

void DesktopPortal::onChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  // The signal carries group, key and value, in that order; a shorter message is dropped before
  // the indexes below are used.
  if (args.size() < 3) return;
  emit settingChanged(args.at(0).toString(), args.at(1).toString(), unwrap(args.at(2)));
}

std::unique_ptr<PortalSettings> makeDesktopPortalSettings() { return std::make_unique<DesktopPortal>(); }

}  // namespace pellavo
