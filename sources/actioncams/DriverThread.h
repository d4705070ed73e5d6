#pragma once
// The thread every action-camera driver runs its loop on: an event loop for
// the loop's network and Bluetooth waits, ended when the loop's task ends.

#include <QEventLoop>
#include <QString>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <memory>
#include <utility>

namespace pellavo {

// `makeLoop` runs on the new thread and returns the loop object, whose `run()`
// task lives as long as the thread does.
template <class MakeLoop>
QThread* startDriverThread(const QString& name, MakeLoop makeLoop) {
  QThread* thread = QThread::create([makeLoop = std::move(makeLoop)] {
    QEventLoop events;
    auto loop = makeLoop();
    // Started inside the event loop: a loop that ends at once (stopped before
    // this thread ran) then quits a running event loop instead of one not yet started.
    QTimer::singleShot(0, &events, [&] { QCoro::connect(loop->run(), &events, [&events] { events.quit(); }); });
    events.exec();
  });
  thread->setObjectName(name);
  thread->start();
  return thread;
}

// Waits for the thread started above (its loop has been told to end) and lets it go.
inline void joinDriverThread(QThread*& thread) {
  thread->wait();
  delete thread;
  thread = nullptr;
}

}  // namespace pellavo
