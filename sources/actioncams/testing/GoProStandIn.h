#pragma once
// A camera on loopback for tests: answers the camera's HTTP paths over a
// QTcpServer on the thread that makes it, and on "stream/start?port=" runs
// the ffmpeg tool to send a test picture as a transport stream over UDP.

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <atomic>
#include <memory>
#include <optional>

namespace pellavo::test {

class GoProStandIn : public QObject {
 public:
  struct Tls {
    QSslCertificate certificate;
    QSslKey key;
    QString username;
    QString password;  // requests without this Basic authorization get 401
  };
  // Plain HTTP as on the cable, or HTTPS with Basic authorization as on the home network.
  explicit GoProStandIn(std::optional<Tls> tls = std::nullopt);
  ~GoProStandIn() override;

  uint16_t port() const { return server_->serverPort(); }
  // What the camera says about itself and its state.
  QString serial = QStringLiteral("C3501324500711");
  QJsonObject status;
  bool answersInfo = true;
  // How many keep-alives in a row to fail from now on.
  std::atomic<int> failKeepAlives{0};
  // How many requests each path (without its query) has had.
  int hits(const QString& path) const { return hits_.value(path); }
  bool streaming() const { return ffmpeg_ && ffmpeg_->state() != QProcess::NotRunning; }

 private:
  void serve(QTcpSocket* socket);
  std::optional<Tls> tls_;
  std::unique_ptr<QTcpServer> server_;
  QMap<QString, int> hits_;
  std::unique_ptr<QProcess> ffmpeg_;
};

}  // namespace pellavo::test
