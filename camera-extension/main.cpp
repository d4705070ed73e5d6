// pellavo-camera: serves the studio's virtual-camera picture to other
// programs, as a PipeWire camera and, where the module is loaded, as a
// v4l2loopback device. One per user; it outlives the studio that started it.

#include "camera-extension/CameraCore.h"
#include "camera-extension/CameraLog.h"
#include "camera-extension/CameraPaths.h"
#include "camera-extension/PipeWireOutput.h"
#include "camera-extension/SinkServer.h"
#include "camera-extension/V4l2Output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

using namespace pellavo::camera;

namespace {
const char kVersion[] = PELLAVO_VERSION "/" PELLAVO_BUILD;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", kVersion);
      return 0;
    }
  }
  // Signals are taken on this thread only, through a signalfd.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto folder = runtimeFolder();
  if (!folder) {
    cameraLog(QStringLiteral("[kamera] çalışma klasörü kullanılamıyor: ") + folder.failure().detail);
    return 1;
  }
  const int lock = open(lockPath(*folder).toUtf8().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) {
    cameraLog(QStringLiteral("[kamera] başka bir pellavo-camera çalışıyor; bu kapanıyor"));
    return 2;
  }
  // The studio reads the holder's pid here when it has to restart a helper that does not answer.
  if (ftruncate(lock, 0) == 0) dprintf(lock, "%d\n", int(getpid()));

  const int exitEvent = eventfd(0, EFD_CLOEXEC);
  std::atomic<int> status{0};
  std::atomic<SinkServer*> server{nullptr};
  pellavo::SerialQueue queue("pellavo.camera");

  std::unique_ptr<CameraCore> core;
  CameraCore::Hooks hooks;
  hooks.clients = [&server, &core](bool) {
    if (SinkServer* s = server.load()) s->broadcast(message::Clients{core->watched()});
  };
  hooks.outputs = [&server](message::Outputs outputs) {
    if (SinkServer* s = server.load()) s->broadcast(outputs);
  };
  hooks.exit = [&status, exitEvent](int code) {
    status = code;
    const uint64_t one = 1;
    (void)!write(exitEvent, &one, sizeof(one));
  };
  std::vector<std::unique_ptr<CameraOutput>> outputs;
  outputs.push_back(std::make_unique<PipeWireOutput>());
  outputs.push_back(std::make_unique<V4l2Output>());
  core = std::make_unique<CameraCore>(queue, std::move(outputs), hooks);

  const message::Hello hello{QString::fromLatin1(kVersion), int64_t(getpid()), QString::fromLatin1(kDeviceUuid)};
  auto sinkServer = std::make_unique<SinkServer>(*core, queue, hello);
  const QString socket = socketPath(*folder);
  if (!sinkServer->start(socket)) {
    cameraLog(QStringLiteral("[kamera] soket açılamadı: ") + socket);
    return 1;
  }
  queue.sync([&core] { core->start(); });
  server = sinkServer.get();
  cameraLog(QStringLiteral("[kamera] pellavo-camera %1 çalışıyor (pid %2)").arg(QString::fromLatin1(kVersion)).arg(getpid()));

  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  pollfd waits[2] = {{exitEvent, POLLIN, 0}, {signalFd, POLLIN, 0}};
  while (poll(waits, 2, -1) < 0 && errno == EINTR) {
  }
  if (waits[1].revents) cameraLog(QStringLiteral("[kamera] sinyalle kapanıyor"));

  server = nullptr;
  sinkServer.reset();
  unlink(socket.toUtf8().constData());
  queue.sync([] {});
  core.reset();
  return status.load();
}
