#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QThread>

namespace pellavo {

void onMain(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;  // no event loop left to run it (the process is ending)
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace pellavo
