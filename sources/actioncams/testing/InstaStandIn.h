#pragma once
// An Insta360 on loopback for tests: a TCP server on one 127.x address that
// answers the sync packet, the options request with battery, heat and
// storage, and the preview start with an HEVC test picture that the ffmpeg
// tool encodes, sent as stream packets. As `echo` it is another device on
// the same port that only sends back what it gets.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace pellavo::test {

class InstaStandIn : public QObject {
 public:
  // `port` 0 takes a free one.
  InstaStandIn(const QHostAddress& address, uint16_t port, bool echo = false);
  ~InstaStandIn() override;
  bool listening() const { return server_.isListening(); }
  uint16_t port() const { return server_.serverPort(); }
  // The options the reply carries (field 2 of its body).
  QByteArray options;
  int optionRequests() const { return optionRequests_; }
  bool streaming() const { return ffmpeg_ && ffmpeg_->state() != QProcess::NotRunning; }

 private:
  void received(QTcpSocket* socket);
  void startPreview();
  QTcpServer server_;
  bool echo_;
  QList<QTcpSocket*> clients_;
  QHash<QTcpSocket*, QByteArray> buffers_;
  std::unique_ptr<QProcess> ffmpeg_;
  int optionRequests_ = 0;
};

// Battery 50 % (1500 of 3000) charging, 41 °C, a usable card with 64 GB free.
QByteArray instaOptions();

}  // namespace pellavo::test
