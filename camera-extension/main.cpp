// pellavo-camera: serves the studio's virtual-camera picture to other
// programs, as a PipeWire camera and, where the module is loaded, as a
// v4l2loopback device. One per user. It outlives the studio that started it
// while a program watches (showing the studio's "closed" still) and ends a
// minute after nobody does.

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
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QUuid>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

  // Watched from before the socket exists. A helper whose socket is gone can be reached by nobody: it ends instead
  // of holding the lock against the next one (a removed folder, a test's
  // temporary home).
  const int folderWatch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (folderWatch >= 0)
    inotify_add_watch(folderWatch, folder->toUtf8().constData(), IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF);
  const int exitEvent = eventfd(0, EFD_CLOEXEC);
  std::atomic<int> status{0};
  std::atomic<SinkServer*> server{nullptr};
  pellavo::SerialQueue queue("pellavo.camera");

  std::unique_ptr<CameraCore> core;
  CameraCore::Services hooks;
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
  // PELLAVO_CAMERA_LINGER shortens the minute for the tests that watch the end.
  double linger = CameraCore::kLinger;
  if (const char* given = std::getenv("PELLAVO_CAMERA_LINGER")) {
    char* end = nullptr;
    const double seconds = std::strtod(given, &end);
    if (end != given && *end == 0 && seconds > 0 && seconds <= CameraCore::kLinger) linger = seconds;
  }
  core = std::make_unique<CameraCore>(queue, std::move(outputs), hooks, linger);

  // The outputs open before the socket listens: a studio that connects at
  // once is greeted with the outputs there are, not with none while they open.
  queue.sync([&core] { core->start(); });
  const message::Hello hello{QString::fromLatin1(kVersion), int64_t(getpid()), QString::fromLatin1(kDeviceUuid)};
  auto sinkServer = std::make_unique<SinkServer>(*core, queue, hello);
  const QString socket = socketPath(*folder);
  if (!sinkServer->start(socket)) {
    cameraLog(QStringLiteral("[kamera] soket açılamadı: ") + socket);
    return 1;
  }
  server = sinkServer.get();
  cameraLog(QStringLiteral("[kamera] pellavo-camera %1 çalışıyor (pid %2)").arg(QString::fromLatin1(kVersion)).arg(getpid()));

  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  const QByteArray socketBytes = socket.toUtf8();
  pollfd waits[3] = {{exitEvent, POLLIN, 0}, {signalFd, POLLIN, 0}, {folderWatch, POLLIN, 0}};
  for (;;) {
    if (poll(waits, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (waits[0].revents) break;
    if (waits[1].revents) {
      cameraLog(QStringLiteral("[kamera] sinyalle kapanıyor"));
      break;
    }
    if (waits[2].revents) {
      char events[4096];
      while (read(folderWatch, events, sizeof(events)) > 0) {
      }
      struct stat info{};
      if (lstat(socketBytes.constData(), &info) != 0) {
        cameraLog(QStringLiteral("[kamera] soket kaldırıldı; kapanıyor"));
        break;
      }
    }
  }

  server = nullptr;
  sinkServer.reset();
  unlink(socket.toUtf8().constData());
  queue.sync([] {});
  core.reset();
  return status.load();
}
