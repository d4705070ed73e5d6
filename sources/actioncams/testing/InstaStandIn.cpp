/*
 * Listens on a loopback address and speaks the camera's packet protocol to its clients. received()
 * cuts packets out of a buffer kept per socket and answers by type and message code; the preview
 * code starts ffmpeg, whose output goes as stream packets to the clients connected at that moment.
 * In echo mode the bytes go straight back and nothing is parsed. It all runs in the event loop of
 * the owning thread.
 */
#include "sources/actioncams/testing/InstaStandIn.h"

#include "sources/actioncams/InstaWire.h"

#include <sys/prctl.h>

#include <csignal>

namespace pellavo::test {

QByteArray instaOptions() {
  using namespace PB;
  // Fields 11 and 20 are nested messages, 77 a plain number. The free space is in bytes, and
  // 64000000000 is more than 32 bits can hold.
  return bytesField(11, varintField(1, 1) + varintField(2, 1500) + varintField(3, 3000)) + varintField(77, 41) +
         bytesField(20, varintField(1, 0) + varintField(2, 64000000000ull));
}

InstaStandIn::InstaStandIn(const QHostAddress& address, uint16_t port, bool echo) : echo_(echo) {
  options = instaOptions();
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      clients_ << socket;
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { received(socket); });
      connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        clients_.removeAll(socket);
        buffers_.remove(socket);
        socket->deleteLater();
      });
    }
  });
  server_.listen(address, port);
}

InstaStandIn::~InstaStandIn() {
  // The server's sockets go after the lists their handlers touch.
  for (QTcpSocket* client : clients_) client->disconnect(this);
  if (ffmpeg_) {
    ffmpeg_->kill();
    ffmpeg_->waitForFinished(3000);
  }
}

void InstaStandIn::received(QTcpSocket* socket) {
  const QByteArray bytes = socket->readAll();
  if (echo_) {
    socket->write(bytes);
    return;
  }
  QByteArray& buf = buffers_[socket];
  buf += bytes;
  // Five bytes are the least that can be judged: four of length and one of type. One read may hold
  // several packets, hence the loop.
  while (buf.size() >= 5) {
    const auto* b = reinterpret_cast<const uint8_t*>(buf.constData());
    // The length is little-endian and counts its own four bytes. The cast keeps the top byte from
    // being shifted into the sign bit of an int.
    const uint32_t length = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    // A length under 5 would leave no type byte, and 0 would never shorten the buffer. Past 1 MiB
    // the stream is taken as out of step and the buffer is dropped.
    if (length < 5 || length > 1 << 20) {
      buf.clear();
      return;
    }
    if (static_cast<uint32_t>(buf.size()) < length) return;
    const QByteArray packet = buf.left(length);
    buf.remove(0, length);
    const uint8_t type = static_cast<uint8_t>(packet[4]);
    if (type == InstaWire::kSync) {
      socket->write(InstaWire::syncPacket());
    } else if (type == InstaWire::kMessage && packet.size() >= 16) {
      const auto* p = reinterpret_cast<const uint8_t*>(packet.constData());
      const uint16_t code = p[7] | (p[8] << 8);
      const uint32_t sequence = p[10] | (p[11] << 8) | (p[12] << 16);
      if (code == 8) {
        ++optionRequests_;
        // The reply repeats the request's sequence so the client can pair the two.
        socket->write(InstaWire::message(200, sequence, PB::bytesField(2, options)));
      } else if (code == 1) {
        startPreview();
      }
    }
  }
}

void InstaStandIn::startPreview() {
  // Clients share one encoder, so a repeated preview request changes nothing.
  if (streaming()) return;
  ffmpeg_ = std::make_unique<QProcess>();
  ffmpeg_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The picture never ends by itself: it must not outlive a test that crashed.
  ffmpeg_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  connect(ffmpeg_.get(), &QProcess::readyReadStandardOutput, this, [this] {
    const QByteArray chunk = ffmpeg_->readAllStandardOutput();
    // The type sits in the first of these 12 bytes, the place received() reads right after the
    // length. Chunks end wherever the pipe read ended, not at picture borders.
    QByteArray header(12, '\0');
    header[0] = static_cast<char>(InstaWire::kStream);
    header[3] = 0x20;
    const QByteArray packet = InstaWire::framed(header + chunk);
    for (QTcpSocket* client : clients_) client->write(packet);
  });
  ffmpeg_->start(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30",
                                            "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error:keyint=30",
                                            "-f", "hevc", "-"});
}

}  // namespace pellavo::test
