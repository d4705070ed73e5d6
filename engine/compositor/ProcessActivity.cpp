/*
 * Holds a logind sleep inhibitor for as long as a file descriptor stays open. begin() drops the
 * one held, then takes a new one for the critical level; end() and the destructor close it, which
 * is what releases the lock.
 */
#include "engine/compositor/ProcessActivity.h"

#include "support/LogLine.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace pellavo {

LogindActivity::LogindActivity() = default;

LogindActivity::~LogindActivity() { end(); }

void LogindActivity::begin(Level level, const QString& reason) {
  end();
  if (level != Level::critical) return;
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    // Both failures share this flag, so one object logs a single line however often it retries.
    if (!std::exchange(warned_, true)) logLine("[birleştirici] sistem veri yolu yok: uyku engellenemiyor");
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                     QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("Inhibit"));
  call << QStringLiteral("idle:sleep") << QStringLiteral("Pellavo") << reason << QStringLiteral("block");
  // A short time-out: this runs on the frame thread, and only when the level changes.
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 500);
  if (!reply.isValid() || !reply.value().isValid()) {
    if (!std::exchange(warned_, true))
      logLine(QStringLiteral("[birleştirici] uyku engellenemedi: %1").arg(reply.error().name()));
    return;
  }
  // The reply closes its own descriptor when it goes, so a duplicate keeps the lock. A failed dup
  // gives -1, which reads as nothing held.
  fd_ = ::dup(reply.value().fileDescriptor());
}

void LogindActivity::end() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace pellavo
