#pragma once
// Shared bits of the feed tests: running a task to its end on the event loop,
// and the endpoints of the stand-ins.

#include "live/feeds/FeedEndpoints.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace pellavo::test {

template <class T>
T finish(QCoro::Task<T> task) {
  std::optional<T> out;
  QEventLoop loop;
  auto runner = [&]() -> QCoro::Task<> {
    out.emplace(co_await std::move(task));
    loop.quit();
  };
  auto running = runner();
  if (!out) {
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!out) qFatal("a task did not finish within 30 s");
  return std::move(*out);
}

inline void finish(QCoro::Task<void> task) {
  auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
    co_await std::move(t);
    co_return true;
  };
  (void)finish(wrapped(std::move(task)));
}

inline FeedEndpoints standInEndpoints(const QUrl& http, const QUrl& ws = {}) {
  FeedEndpoints e;
  e.twitchHelix = FeedEndpoints::join(http, QStringLiteral("/helix"));
  e.twitchOAuth = http;
  e.twitchEventSub = ws;
  e.xAPI = http;
  e.youtubeAPI = http;
  e.youtubeUpload = http;
  e.youtubeShortLink = QUrl(QStringLiteral("https://youtu.be"));
  return e;
}

}  // namespace pellavo::test
