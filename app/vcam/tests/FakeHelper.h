/*
 * Plays the receiving side of the camera protocol on a thread of its own, so that a test can drive
 * the sending side from another. That thread waits in poll, greets whoever connects, maps the
 * memory it is handed and then reads each announced slot from it. The test looks at the results
 * through methods that take the same lock the thread holds while it handles events. Destruction
 * wakes the thread and joins it before any descriptor is closed.
 */
#pragma once
// The helper's end of the socket inside the test process: greets, records
// the frames it is sent with the colour of their first pixel, acknowledges
// them unless told not to, and says "clnt" when asked.

#include "camera-extension/CameraPaths.h"
#include "camera-extension/CameraProtocol.h"
#include "camera-extension/PacketSocket.h"
#include "camera-extension/SinkMemory.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellavo::test {

class FakeHelper {
 public:
  struct Seen {
    int slot;
    uint8_t blue;
  };
  // `clients`: the first "clnt" it says; none says nothing (an older helper).
  FakeHelper(const QString& socket, std::optional<bool> clients, bool acks = true)
      : clients_(clients), acks_(acks) {
    server_ = camera::listenAt(socket);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started in the body, once the socket and the eventfd exist; run() also uses lock_, seen_ and
    // memory_, which are declared after thread_ and are constructed by now.
    thread_ = std::thread([this] { run(); });
  }
  ~FakeHelper() {
    // Nothing reads the eventfd's counter back, so one write keeps it readable and ends run() at
    // its next poll.
    const uint64_t one = 1;
    (void)!write(wake_, &one, sizeof(one));
    thread_.join();
    for (int c : clients) close(c);
    close(server_);
    close(wake_);
  }
  void sayClients(bool watched) {
    std::lock_guard guard(lock_);
    for (int c : clients) camera::sendPacket(c, camera::encodeMessage(camera::message::Clients{watched}));
  }
  std::vector<Seen> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }
  size_t frames() { return seen().size(); }
  bool mapped() {
    std::lock_guard guard(lock_);
    return memory_ != nullptr;
  }
  // Guarded by lock_ as long as the thread runs; the destructor reads it without the lock only
  // after the join.
  std::vector<int> clients;

 private:
  void run() {
    for (;;) {
      std::vector<pollfd> fds{{wake_, POLLIN, 0}, {server_, POLLIN, 0}};
      {
        // The descriptors are copied under the lock and poll waits without it, otherwise
        // sayClients() and seen() would block until the next event.
        std::lock_guard guard(lock_);
        for (int c : clients) fds.push_back({c, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      std::lock_guard guard(lock_);
      if (fds[1].revents) {
        const int c = accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0) {
          clients.push_back(c);
          camera::sendPacket(c, camera::encodeMessage(camera::message::Hello{"test/1", getpid(), camera::kDeviceUuid}));
          if (clients_) camera::sendPacket(c, camera::encodeMessage(camera::message::Clients{*clients_}));
          camera::sendPacket(c, camera::encodeMessage(camera::message::Outputs{true, false}));
        }
      }
      // Clients start at index 2, after the eventfd and the listening socket; one accepted just
      // above is not in fds yet and is served from the next round.
      for (size_t i = 2; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        bool closed = false;
        while (auto packet = camera::receivePacket(fds[i].fd, &closed)) {
          const auto m = camera::parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
          if (m && std::holds_alternative<camera::message::Memory>(*m) && packet->fds.size() == 1) {
            auto mapped = camera::SinkMemory::map(packet->fds.front(), std::get<camera::message::Memory>(*m));
            // Emptied so that closeAll below does not close the descriptor already passed to map.
            packet->fds.clear();
            if (mapped) memory_ = *mapped;
          } else if (m && std::holds_alternative<camera::message::Frame>(*m) && memory_) {
            const auto& frame = std::get<camera::message::Frame>(*m);
            // Recorded before the acknowledgement, so a sender that has the ack finds the frame in
            // seen(). A frame that comes before any memory is mapped is neither recorded nor
            // acknowledged.
            seen_.push_back({frame.slot, memory_->slot(frame.slot)[0]});
            if (acks_) camera::sendPacket(fds[i].fd, camera::encodeMessage(camera::message::Ack{frame.slot}));
          }
          camera::closeAll(packet->fds);
        }
      }
    }
  }

  // Read only when greeting: sayClients() leaves it alone, so a later connection still hears the
  // first value.
  std::optional<bool> clients_;
  bool acks_;
  int server_ = -1;
  int wake_ = -1;
  std::thread thread_;
  std::mutex lock_;
  std::vector<Seen> seen_;
  std::shared_ptr<const camera::SinkMemory> memory_;
};

}  // namespace pellavo::test
