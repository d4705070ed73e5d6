#pragma once
// The desktop portal's screen cast (org.freedesktop.portal.ScreenCast) over
// D-Bus: a session, one display or window chosen in the desktop's own dialog
// (skipped when it accepts a restore token), then the PipeWire remote that
// carries the chosen picture. Every step answers through a Request object's
// Response signal. Main thread only.

#include <QDBusConnection>
#include <QObject>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::screen {

struct PortalStream {
  uint32_t node = 0;      // the PipeWire node of the picture
  QSize size;             // as the portal reports it, when it does
  bool window = false;    // a window, else a display
};

struct PortalSession {
  QString handle;  // the session object; closing it ends the cast
  std::vector<PortalStream> streams;
  std::optional<QString> restoreToken;
  int fd = -1;  // the PipeWire remote; owned by whoever takes it
  bool cursor = false;  // the desktop draws the pointer in (fixed for the session)
};

class ScreenCastPortal : public QObject {
  Q_OBJECT
 public:
  explicit ScreenCastPortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
  ~ScreenCastPortal() override;

  enum class Failure { none, refused, failed };
  // The session, or none with the failure and the portal's words. The user
  // cancelling the dialog is `refused`.
  using Done = std::function<void(std::optional<PortalSession>, Failure, QString)>;
  // Asks for one display or window with the pointer drawn in; a token from
  // an earlier session lets the desktop skip its dialog.
  void select(const std::optional<QString>& restoreToken, Done done);
  // Ends a session (its pictures stop).
  void close(const QString& handle);

 private:
  struct Flow;
  void begin(const std::shared_ptr<Flow>& flow, const QVariantMap& sourceOptions);
  void fail(const std::shared_ptr<Flow>& flow, Failure failure, const QString& why);
  void call(const std::shared_ptr<Flow>& flow, const QString& method, const QList<QVariant>& args,
            std::function<void(const QVariantMap&)> next);
  QString requestPath(const QString& token) const;
  QString newToken();

  QDBusConnection bus_;
  int tokens_ = 0;
};

}  // namespace pellavo::screen
