#pragma once
// A simulated guest browser on the guest service's WebSocket: it knocks at a
// room, and once admitted offers its connection (SimGuest) and passes the
// answer and candidates. Main thread; the engine's callbacks hop to it.

#include "guests/lab/SimGuest.h"

#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <memory>

namespace pellavo::testing {

class SimGuestClient : public QObject {
  Q_OBJECT
 public:
  // `base` is the service's http address on 127.0.0.1.
  SimGuestClient(const QUrl& base, const QString& room, const QString& name, int k);
  ~SimGuestClient() override;

  SimGuest* guest() const { return guest_.get(); }
  bool admitted() const { return guest_ != nullptr; }

 signals:
  void admittedChanged();
  void ended();

 private:
  void read(const QString& text);
  void send(const QJsonObject& message);

  QWebSocket socket_;
  int k_;
  std::unique_ptr<SimGuest> guest_;
};

}  // namespace pellavo::testing
