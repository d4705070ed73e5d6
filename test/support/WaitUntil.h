#pragma once
// The one way a test waits for another thread or process: a condition checked
// until it holds or a deadline passes. Between checks the calling thread's Qt
// events run, so work posted with onMain() arrives while the test waits.

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

namespace pellavo::test {

// The time CTest gives a test before it ends it. A wait for an event that is
// bounded by less can fail on a slow enough machine while the event is still
// coming; a wait bounded by this ends with the test at the latest, and names
// the check that waited instead of a killed process.
inline constexpr int kTestLimitMs = 300'000;

// True as soon as `condition()` holds; false when `seconds` pass first. A
// wait for something that must come takes the default, the test's own limit;
// a shorter one is for what may not come (a check that nothing happens, a
// child that is ended when it does not end by itself).
template <class F>
bool waitUntil(F&& condition, double seconds = kTestLimitMs / 1000.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  const bool onQtThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (onQtThread) {
      // Runs posted work at once and otherwise blocks for at most a
      // millisecond, so the check neither spins nor lags behind an event.
      QEventLoop loop;
      QTimer::singleShot(1, &loop, &QEventLoop::quit);
      loop.exec();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  return true;
}

}  // namespace pellavo::test
