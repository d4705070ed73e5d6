#pragma once
// The control server on a real switcher with the remote model's stand-in
// neighbours, listening on a free loopback port, and a WebSocket client that
// collects what it receives.

#include "control/api/ControlServer.h"
#include "control/remote/tests/RemoteServerFixture.h"
#include "platforms/chatmessage/ChatMessage.h"
#include "test/support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace pellavo::test {

class ToolClient : public QObject {
 public:
  explicit ToolClient(uint16_t port, const QByteArray& origin = {}) {
    connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
      received.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(&socket, &QWebSocket::disconnected, this, [this] {
      closeCode = socket.closeCode();
      closeReason = socket.closeReason();
      closed = true;
    });
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    if (!origin.isNull()) request.setRawHeader("origin", origin);
    socket.open(request);
  }
  bool waitOpen() { return waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed; }
  bool waitClosed(double seconds = 10) { return waitUntil([&] { return closed; }, seconds); }
  void sendJson(const QByteArray& json) { socket.sendTextMessage(QString::fromUtf8(json)); }
  // The first message with that "op" at or after index `from`; waits for it.
  std::optional<QJsonObject> waitFor(const QString& op, size_t from = 0) {
    std::optional<QJsonObject> found;
    waitUntil([&] {
      for (size_t i = from; i < received.size(); ++i)
        if (received[i].value(QLatin1String("op")).toString() == op) {
          found = received[i];
          return true;
        }
      return closed;
    });
    return found;
  }
  // Sends a request and waits for the reply that names it.
  QJsonObject request(const QByteArray& json) {
    const size_t from = received.size();
    sendJson(json);
    QJsonObject reply;
    waitUntil([&] {
      for (size_t i = from; i < received.size(); ++i) {
        const QString op = received[i].value(QLatin1String("op")).toString();
        if (op == QLatin1String("result") || op == QLatin1String("welcome") ||
            ((op == QLatin1String("state") || op == QLatin1String("catalog") || op == QLatin1String("thumb")) &&
             received[i].contains(QLatin1String("id")))) {
          reply = received[i];
          return true;
        }
      }
      return closed;
    });
    return reply;
  }

  QWebSocket socket;
  std::vector<QJsonObject> received;
  bool closed = false;
  // What the server's close frame said; 1006 (abnormal) when none came.
  int closeCode = 0;
  QString closeReason;
};

class FakeControlServices final : public ControlServices {
 public:
  QList<ChatMessage> chatMessages() override { return chat; }
  QList<int> guestSeats() override { return seats; }
  std::vector<Interaction> interactions() override { return installed; }
  QList<ChatMessage> chat;
  QList<int> seats;
  std::vector<Interaction> installed;
};

class ControlTest : public RemoteServerTest {
 protected:
  ControlTest() {
    control = std::make_unique<ControlServer>(*server, *defaults);
    control->anyFreePort = true;
    control->setServices(&controlServices);
    control->sw = fake.sw;
  }
  ~ControlTest() override { control.reset(); }

  std::unique_ptr<ToolClient> tool() { return std::make_unique<ToolClient>(control->port()); }
  // A client that said hello with the right token and got its welcome.
  std::unique_ptr<ToolClient> readyTool(const QString& name = QStringLiteral("test")) {
    auto t = tool();
    EXPECT_TRUE(t->waitOpen());
    const QJsonObject w = t->request(QStringLiteral(R"({"op":"hello","token":"%1","name":"%2","id":1})")
                                         .arg(control->token(), name)
                                         .toUtf8());
    EXPECT_EQ(w.value(QLatin1String("op")).toString(), QStringLiteral("welcome"));
    return t;
  }

  FakeControlServices controlServices;
  std::unique_ptr<ControlServer> control;
};

}  // namespace pellavo::test
