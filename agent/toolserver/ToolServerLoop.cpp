#include "agent/toolserver/ToolServerLoop.h"

#include "agent/toolserver/Server.h"
#include "support/KitLanguage.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QEvent>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace pellavo {

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

void takeLines(QByteArray& pending, const std::function<void(const QByteArray&)>& line) {
  qsizetype start = 0;
  for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
    qsizetype length = end - start;
    if (length > 0 && pending.at(end - 1) == '\r') --length;
    if (length > 0) line(pending.mid(start, length));
    start = end + 1;
  }
  pending.remove(0, start);
}

int runToolServer() {
  std::fflush(stdout);
  const int replyFd = ::dup(1);
  if (replyFd < 0) {
    logLine("[mcp] yanıt kanalı açılamadı");
    return 1;
  }
  ::dup2(2, 1);
  // A reader that went away must not end the process in the middle of a tool.
  std::signal(SIGPIPE, SIG_IGN);
  setKitLanguage(QStringLiteral("tr"));
  Server server([replyFd](const QByteArray& bytes) { writeAll(replyFd, bytes); });
  auto handle = [&server](const QByteArray& line) {
    server.handle(line);
    // Objects a tool left for deletion go before the next line is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  QByteArray pending;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, n);
    takeLines(pending, handle);
  }
  // The last line may end without a line feed.
  if (pending.endsWith('\r')) pending.chop(1);
  if (!pending.isEmpty()) handle(pending);
  ::close(replyFd);
  return 0;
}

}  // namespace pellavo
