/*
 * Shows plan reminders through the desktop's notification service on D-Bus. show() returns the id
 * the service assigned; withdraw() takes that id, and a pressed button comes back with it through
 * actionInvoked() to the onAction hook. The constructor subscribes to button presses before any
 * note can be shown.
 */
#include "platforms/feeds/PlanNotifier.h"

#include "support/LogLine.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace pellavo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

DBusPlanNotifier::DBusPlanNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
  if (!bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint,QString))))
    logLine(QStringLiteral("[plan] bildirim yanıtları dinlenemiyor: ") + bus_.lastError().message());
}

std::optional<uint> DBusPlanNotifier::show(const Note& note) {
  QStringList actions;
  // The service expects a flat list that alternates id and label, so two buttons make four
  // entries.
  for (const auto& [id, label] : note.actions) actions << id << label;
  QVariantMap hints;
  hints.insert(QStringLiteral("category"), QStringLiteral("pellavo.plan"));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("pellavo"));
  hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The 0 means no earlier notification is replaced, and the -1 leaves the display time to the
  // service.
  call << QStringLiteral("Pellavo") << uint(0) << QString() << note.title << note.body << actions << hints << int(-1);
  // Blocks the calling thread for up to five seconds, since the id is needed from the reply.
  const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, 5000);
  if (!reply.isValid()) {
    logLine(QStringLiteral("[plan] bildirim kurulamadı: ") + reply.error().message());
    return std::nullopt;
  }
  return reply.value();
}

void DBusPlanNotifier::withdraw(uint id) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  call << id;
  // Sent without waiting, so a failure to close goes unnoticed.
  bus_.call(call, QDBus::NoBlock);
}

bool DBusPlanNotifier::available() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetServerInformation"));
  // Any proper reply within two seconds counts as available; its content isn't read.
  return bus_.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

void DBusPlanNotifier::actionInvoked(uint id, const QString& action) {
  if (onAction) onAction(id, action);
}

}  // namespace pellavo
