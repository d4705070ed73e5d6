// A stand-in for pellavo-camera: the same folder, lock and socket protocol,
// no outputs. Its environment picks its version, its outputs, and whether it
// answers at all (PELLAVO_FAKE_CAMERA_MUTE: holds the lock, never listens),
// answers late (PELLAVO_FAKE_CAMERA_LATE: listens, but greets nobody before
// SIGUSR1, as a helper on a loaded machine may) or shrugs off SIGTERM
// (PELLAVO_FAKE_CAMERA_STUBBORN).

#include "camera-extension/CameraPaths.h"
#include "camera-extension/CameraProtocol.h"
#include "camera-extension/PacketSocket.h"
#include "camera-extension/SinkMemory.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

using namespace pellavo::camera;

int main() {
  auto folder = runtimeFolder();
  if (!folder) return 1;
  const int lock = open(lockPath(*folder).toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return 2;
  if (ftruncate(lock, 0) == 0) dprintf(lock, "%d\n", int(getpid()));
  if (std::getenv("PELLAVO_FAKE_CAMERA_STUBBORN")) std::signal(SIGTERM, SIG_IGN);
  if (std::getenv("PELLAVO_FAKE_CAMERA_MUTE"))
    for (;;) pause();

  const char* version = std::getenv("PELLAVO_FAKE_CAMERA_VERSION");
  const char* outputs = std::getenv("PELLAVO_FAKE_CAMERA_OUTPUTS");
  const message::Outputs out{!outputs || outputs[0] == '1', outputs && outputs[0] && outputs[1] == '1'};
  const message::Hello hello{QString::fromLatin1(version ? version : "0.0.0/0"), getpid(), kDeviceUuid};
  const bool late = std::getenv("PELLAVO_FAKE_CAMERA_LATE") != nullptr;
  sigset_t go;
  sigemptyset(&go);
  sigaddset(&go, SIGUSR1);
  // Blocked before it listens, so that a SIGUSR1 sent once it does is never lost.
  if (late) sigprocmask(SIG_BLOCK, &go, nullptr);
  const int server = listenAt(socketPath(*folder));
  if (server < 0) return 3;
  for (int signal = 0; late && signal != SIGUSR1;)
    if (sigwait(&go, &signal) != 0) return 4;
  std::vector<int> clients;
  std::shared_ptr<const SinkMemory> memory;
  for (;;) {
    std::vector<pollfd> fds{{server, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      const int c = accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c >= 0) {
        clients.push_back(c);
        sendPacket(c, encodeMessage(hello));
        sendPacket(c, encodeMessage(message::Clients{false}));
        sendPacket(c, encodeMessage(out));
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int c = fds[i].fd;
      bool closed = false;
      while (auto packet = receivePacket(c, &closed)) {
        const auto m = parseMessage(std::string_view(packet->bytes.constData(), size_t(packet->bytes.size())));
        if (m && std::holds_alternative<message::Memory>(*m) && packet->fds.size() == 1) {
          auto mapped = SinkMemory::map(packet->fds.front(), std::get<message::Memory>(*m));
          packet->fds.clear();
          if (mapped) memory = *mapped;
        } else if (m && std::holds_alternative<message::Frame>(*m)) {
          sendPacket(c, encodeMessage(message::Ack{std::get<message::Frame>(*m).slot}));
        } else if (m && std::holds_alternative<message::Quit>(*m) && std::get<message::Quit>(*m).value == "1") {
          unlink(socketPath(*folder).toUtf8().constData());
          return 0;
        }
        closeAll(packet->fds);
      }
      if (closed) {
        close(c);
        std::erase(clients, c);
      }
    }
  }
}
