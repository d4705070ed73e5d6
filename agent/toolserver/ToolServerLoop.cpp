#include "agent/toolserver/ToolServerLoop.h"

#include "agent/toolserver/Server.h"
#include "support/KitLanguage.h"
#include "support/LogLine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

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

namespace {

// What the reader thread hands to the serving thread, in input order.
struct Arrival {
  enum class Kind { Line, Overlong, End } kind;
  QByteArray line;
};

// Bounded, so that a client writing faster than the tools run is held back
// by its pipe as before instead of filling memory.
class ArrivalQueue {
 public:
  void push(Arrival arrival) {
    std::unique_lock lock(mutex_);
    const qsizetype size = arrival.line.size();
    room_.wait(lock, [&] {
      return queue_.empty() || (queue_.size() < kMaxQueued && bytes_ + size <= 2 * kMaxRequestLine);
    });
    bytes_ += size;
    queue_.push_back(std::move(arrival));
    ready_.notify_one();
  }
  Arrival pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queue_.empty(); });
    Arrival next = std::move(queue_.front());
    queue_.pop_front();
    bytes_ -= next.line.size();
    room_.notify_one();
    return next;
  }

 private:
  static constexpr size_t kMaxQueued = 256;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<Arrival> queue_;
  qsizetype bytes_ = 0;
};

// A cancellation is taken as it arrives rather than queued behind the
// request it cancels; the JSON is parsed only when the line can be one.
bool takeCancellation(const QByteArray& line, const ToolLineHandlers& handlers) {
  if (!line.contains("notifications/cancelled")) return false;
  const QJsonDocument document = QJsonDocument::fromJson(line);
  const QJsonObject message = document.object();
  if (message.value(QLatin1String("method")) != QJsonValue(QStringLiteral("notifications/cancelled")) ||
      message.contains(QLatin1String("id")))
    return false;
  handlers.cancel(message.value(QLatin1String("params")).toObject().value(QLatin1String("requestId")));
  return true;
}

}  // namespace

void serveToolLines(int fd, const ToolLineHandlers& handlers) {
  ArrivalQueue arrivals;
  std::thread reader([fd, &handlers, &arrivals] {
    LineReader lines(kMaxRequestLine);
    const auto line = [&](const QByteArray& text) {
      if (!takeCancellation(text, handlers)) arrivals.push({Arrival::Kind::Line, text});
    };
    const auto overlong = [&] { arrivals.push({Arrival::Kind::Overlong, {}}); };
    std::vector<char> buffer(65536);
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      lines.feed(QByteArrayView(buffer.data(), n), line, overlong);
    }
    lines.finish(line);
    arrivals.push({Arrival::Kind::End, {}});
  });
  for (Arrival next = arrivals.pop(); next.kind != Arrival::Kind::End; next = arrivals.pop()) {
    if (next.kind == Arrival::Kind::Line)
      handlers.line(next.line);
    else
      handlers.overlong();
  }
  reader.join();
}

ToolLineHandlers toolServerHandlers(Server& server) {
  return ToolLineHandlers{
      .line =
          [&server](const QByteArray& line) {
            server.handle(line);
            // Objects a tool left for deletion go before the next line is read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          },
      .cancel = [&server](const QJsonValue& id) { server.cancel(id); },
      .overlong =
          [&server] {
            logLine(QStringLiteral("[mcp] 16 MiB'tan uzun istek satırı atlandı"));
            server.replyError(QJsonValue(QJsonValue::Null), -32600,
                              QStringLiteral("Invalid Request: a line may hold at most 16 MiB"));
          },
  };
}

int runToolServer(KitPreviews& previews, const KitLibraryServices& kitServices, Defaults& defaults,
                  std::vector<KindTools> kinds) {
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
  Server server([replyFd](const QByteArray& bytes) { writeAll(replyFd, bytes); }, previews, kitServices, defaults,
                std::move(kinds));
  serveToolLines(0, toolServerHandlers(server));
  ::close(replyFd);
  return 0;
}

}  // namespace pellavo
