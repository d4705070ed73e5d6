#include "engine/switcher/QuitSignals.h"

#include "support/LogLine.h"
#include "support/QuitSequence.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace pellavo {

namespace {

// Process-wide: what the quit signals' handler writes and the main loop wakes on.
int pipeFds[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe. The default
// action comes back, so a second Ctrl-C ends a studio that hangs.
void onSignal(int number) {
  const char byte = char(number);
  [[maybe_unused]] ssize_t n = ::write(pipeFds[0], &byte, 1);
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigaction(number, &fallback, nullptr);
}

}  // namespace

QuitSignals& QuitSignals::shared() {
  static QuitSignals* instance = new QuitSignals();
  return *instance;
}

QuitSignals::QuitSignals() {
  if (QCoreApplication::instance()) moveToThread(QCoreApplication::instance()->thread());
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) {
    logLine("[sahneler] çıkış sinyalleri dinlenemiyor");
    return;
  }
  auto* notifier = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void QuitSignals::readPipe() {
  char byte = 0;
  if (::read(pipeFds[1], &byte, 1) != 1) return;
  logLine(QStringLiteral("[sahneler] çıkış sinyali %1 alındı").arg(int(byte)));
  emit received(int(byte));
  // Ends as the menu's quit does, without its questions: nobody is there to answer.
  QuitSequence::shared().request(QuitSequence::Way::system);
}

}  // namespace pellavo
