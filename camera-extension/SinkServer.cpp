/*
 * Runs one thread that polls the listening socket and its connections, reads their packets and
 * turns them into calls on the core. Whatever changes the picture goes through the serial queue,
 * so the core meets it in the order the packets were read. Before that, feeder_ decides on the
 * server thread whether a connection's frames, stop or closing message count at all. broadcast()
 * may run on other threads, hence one lock for the list and one per connection for its sends.
 */
#include "camera-extension/SinkServer.h"

#include "camera-extension/CameraLog.h"
#include "camera-extension/PacketSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pellavo::camera {

// Held by shared_ptr because a queued frame task keeps a copy: the descriptor stays open, and its
// number cannot pass to a new connection, while an Ack may still be sent on it.
struct SinkServer::Connection {
  explicit Connection(int f, uint64_t i) : fd(f), id(i) {}
  ~Connection() { close(fd); }
  bool send(const Message& message) {
    std::lock_guard guard(lock);
    return sendPacket(fd, encodeMessage(message));
  }
  const int fd;
  const uint64_t id;
  std::mutex lock;
  int badMessages = 0;
};

SinkServer::SinkServer(CameraCore& core, SerialQueue& queue, message::Hello hello)
    : core_(core), queue_(queue), hello_(std::move(hello)) {}

SinkServer::~SinkServer() {
  // The eventfd wakes poll() and makes run() return. The join comes before the closes because the
  // thread polls both descriptors until then.
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof(one));
    thread_.join();
  }
  if (wake_ >= 0) close(wake_);
  if (listen_ >= 0) close(listen_);
}

bool SinkServer::start(const QString& path) {
  listen_ = listenAt(path);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (listen_ < 0 || wake_ < 0) return false;
  thread_ = std::thread([this] { run(); });
  return true;
}

void SinkServer::broadcast(const Message& message) {
  std::lock_guard guard(lock_);
  for (auto& connection : connections_) connection->send(message);
}

void SinkServer::greet(const std::shared_ptr<Connection>& connection) {
  connection->send(hello_);
  connection->send(message::Clients{core_.watched()});
  // This blocks until the queue has answered, so lock_ must not be held here: a task on the queue
  // waiting for it in broadcast() would deadlock with us.
  const message::Outputs outputs = queue_.sync([this] { return core_.openOutputs(); });
  connection->send(outputs);
}

void SinkServer::accept() {
  for (;;) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // Only our own user may feed or stop the camera.
    if (!peerIsOwnUser(fd)) {
      cameraLog(QStringLiteral("[kamera] başka bir kullanıcının bağlantısı reddedildi"));
      close(fd);
      continue;
    }
    auto connection = std::make_shared<Connection>(fd, nextId_++);
    {
      std::lock_guard guard(lock_);
      // Listed before it is greeted, so a change broadcast in between still reaches it.
      connections_.push_back(connection);
    }
    greet(connection);
  }
}

void SinkServer::handle(const std::shared_ptr<Connection>& connection, const Message& message, std::vector<int>& fds) {
  if (const auto* memory = std::get_if<message::Memory>(&message)) {
    if (fds.size() != 1) return;
    auto mapped = SinkMemory::map(fds.front(), *memory);
    fds.clear();  // map() owns it now, mapped or not
    if (!mapped) {
      cameraLog(QStringLiteral("[kamera] paylaşılan bellek reddedildi: ") + mapped.failure().detail);
      return;
    }
    // Set only after the mapping succeeded: a refused memory leaves the earlier feeder in charge.
    feeder_ = connection->id;
    queue_.async([&core = core_, memory = std::move(*mapped)]() mutable { core.setSink(std::move(memory)); });
    return;
  }
  if (const auto* frame = std::get_if<message::Frame>(&message)) {
    if (connection->id != feeder_) return;
    queue_.async([&core = core_, connection, frame = *frame] {
      if (core.takeFrame(frame)) connection->send(message::Ack{frame.slot});
      else cameraLog(QStringLiteral("[kamera] sınır dışı kare iletisi reddedildi"));
    });
    return;
  }
  if (std::holds_alternative<message::Stop>(message)) {
    if (connection->id != feeder_) return;
    feeder_ = 0;
    // A studio lets go of the camera only as it quits; once it has, the end
    // must count down, or the helper outlives every quit. A studio that feeds
    // again sends its memory and is back.
    queue_.async([&core = core_] { core.studioLeft(); });
    return;
  }
  if (std::holds_alternative<message::Closed>(message)) {
    if (connection->id != feeder_) return;
    queue_.async([&core = core_] { core.keepClosingStill(); });
    return;
  }
  if (const auto* quit = std::get_if<message::Quit>(&message)) core_.handleQuit(quit->value);
}

bool SinkServer::serve(const std::shared_ptr<Connection>& connection) {
  for (;;) {
    bool closed = false;
    auto packet = receivePacket(connection->fd, &closed);
    // Without a packet the socket is either drained for now, which keeps the connection, or
    // closed, which ends it.
    if (!packet) return !closed;
    auto message = packet->truncated ? std::nullopt : parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
    if (message) handle(connection, *message, packet->fds);
    else if (++connection->badMessages <= 3)
      cameraLog(QStringLiteral("[kamera] anlaşılmayan ileti yok sayıldı (%1 bayt)").arg(packet->bytes.size()));
    // Closes the descriptors no handler took. handle() emptied the list if map() took one, so none
    // is closed twice.
    closeAll(packet->fds);
  }
}

void SinkServer::run() {
  for (;;) {
    std::vector<std::shared_ptr<Connection>> current;
    {
      std::lock_guard guard(lock_);
      // A copy, so that current[i] keeps matching fds[i + 2] while accept() and the erase below
      // change connections_. A connection accepted in this round is polled from the next one on.
      current = connections_;
    }
    std::vector<pollfd> fds{{wake_, POLLIN, 0}, {listen_, POLLIN, 0}};
    for (auto& c : current) fds.push_back({c->fd, POLLIN, 0});
    if (poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR) return;
    if (fds[0].revents) return;
    if (fds[1].revents) accept();
    for (size_t i = 0; i < current.size(); ++i) {
      if (!fds[i + 2].revents) continue;
      if (serve(current[i])) continue;
      // A feeder that vanishes is treated like one that sent Stop. Ids start at 1, so 0 matches no
      // connection.
      if (current[i]->id == feeder_) {
        feeder_ = 0;
        queue_.async([&core = core_] { core.studioLeft(); });
      }
      std::lock_guard guard(lock_);
      std::erase(connections_, current[i]);
    }
  }
}

}  // namespace pellavo::camera
