#pragma once
// A local stand-in of Kick's chat socket on 127.0.0.1: records what each
// connection sends and how it was opened, and lets the test send frames and
// close connections.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace pellavo::chattest {

class KickSocketStandIn : public QObject {
 public:
  KickSocketStandIn();
  ~KickSocketStandIn() override;

  QUrl url() const;  // "ws://127.0.0.1:<port>/connection/websocket"
  int count() const { return static_cast<int>(connections_.size()); }
  QStringList received(int index) const { return connections_.value(index).frames; }
  QString origin(int index) const { return connections_.value(index).origin; }
  QByteArray userAgent(int index) const { return connections_.value(index).userAgent; }
  // The close code the reader sent (0 while open or when it only dropped the line).
  int closeCode(int index) const { return connections_.value(index).closeCode; }
  bool closed(int index) const { return connections_.value(index).closed; }

  void send(int index, const QString& text);
  void sendBinary(int index);
  void close(int index);

 private:
  struct Connection {
    QPointer<QWebSocket> socket;
    QStringList frames;
    QString origin;
    QByteArray userAgent;
    int closeCode = 0;
    bool closed = false;
  };
  QWebSocketServer server_;
  QList<Connection> connections_;
};

}  // namespace pellavo::chattest
