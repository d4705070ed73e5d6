// Gives every thread of the process its own alternate signal stack, so that a
// thread that overflows its stack still leaves a crash report. Threads are
// made in many places (our queues, Qt, the sound server's client), so thread
// creation itself is wrapped. Linked only into the executables, never into a
// library or a sanitizer build, whose runtime wraps it already.

#include "app/crash/CrashCapture.h"

#include <dlfcn.h>
#include <pthread.h>

#include <new>

namespace {

struct Start {
  void* (*routine)(void*);
  void* argument;
};

void* startWithStack(void* raw) {
  const Start start = *static_cast<Start*>(raw);
  delete static_cast<Start*>(raw);
  pellavo::crash::prepareThreadStack();
  return start.routine(start.argument);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const Create create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
  if (!pellavo::crash::captureInstalled()) return create(thread, attributes, routine, argument);
  auto* start = new (std::nothrow) Start{routine, argument};
  if (!start) return create(thread, attributes, routine, argument);
  const int status = create(thread, attributes, startWithStack, start);
  if (status != 0) delete start;
  return status;
}
