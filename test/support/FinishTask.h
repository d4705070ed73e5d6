#pragma once
// Runs a coroutine to its end in a nested event loop, for tests whose local
// servers answer from the same loop. A task that does not end within 30 s
// stops the test binary: a hang must not pass for a result.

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

}  // namespace pellavo::test
