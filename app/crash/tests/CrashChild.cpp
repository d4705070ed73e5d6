// A program that installs the crash capture and then crashes in the way its
// first argument names. Before crashing it prints where the crashing function
// lies in its own image, so the test can check the report's first frame.

#include "app/crash/CrashCapture.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

using namespace pellavo::crash;

namespace {

// Volatile twice: the pointer is loaded at run time and the write through it is kept, so the
// compiler cannot see the null and drop the store.
volatile int* volatile g_nowhere = nullptr;

__attribute__((noinline)) void writeToNull() { *g_nowhere = 42; }

__attribute__((noinline)) void callAbort() { std::abort(); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int recurse(int depth) {
  // The buffer makes each call take more than 2 KB of stack, so even 8 MB is used up in fewer than
  // 4096 calls.
  volatile char pad[2048];
  pad[depth % sizeof pad] = static_cast<char>(depth);
  // The addition after the call keeps this from being a tail call, which could reuse one frame and
  // never overflow.
  return recurse(depth + 1) + pad[0];
}
#pragma GCC diagnostic pop

__attribute__((noinline)) void overflow() { (void)recurse(0); }

// Prints the distance from the image's load address, which stays the same wherever the system
// places the image.
void printOffset(const void* function) {
  Dl_info info{};
  if (::dladdr(function, &info) == 0) return;
  std::printf("offset %zu\n", static_cast<size_t>(reinterpret_cast<uintptr_t>(function) -
                                                  reinterpret_cast<uintptr_t>(info.dli_fbase)));
  // A process killed by a signal does not flush its buffers, so without this the line would be
  // lost.
  std::fflush(stdout);
}

const char* g_threadName = "crash-worker";

template <class F>
void inWorker(F work) {
  std::thread worker([work] {
    pthread_setname_np(pthread_self(), g_threadName);
    work();
  });
  worker.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string how = argv[1];
  const bool studio = argc > 2 && std::strcmp(argv[2], "studio") == 0;
  if (const char* name = std::getenv("CRASH_THREAD_NAME")) g_threadName = name;
  CaptureSetup setup;
  setup.folder = crashFolder();
  setup.headerLine = crashHeaderLine(QStringLiteral("Pellavo"), QStringLiteral("1.2.3"), QStringLiteral("45"),
                                     QStringLiteral("io.pellavo.Pellavo"));
  setup.procName = "crash_child";
  setup.home = QString::fromLocal8Bit(std::getenv("HOME"));
  setup.studioRun = studio;
  setup.developmentBuild = isDevelopmentBuild();
  // Status 3 means that the capture was wanted but could not be installed; 2 above means no
  // argument.
  if (captureWanted() && !installCrashCapture(setup)) return 3;

  if (how == "null") {
    printOffset(reinterpret_cast<const void*>(&writeToNull));
    writeToNull();
  } else if (how == "abort") {
    printOffset(reinterpret_cast<const void*>(&callAbort));
    callAbort();
  } else if (how == "thread") {
    printOffset(reinterpret_cast<const void*>(&writeToNull));
    inWorker(writeToNull);
  } else if (how == "overflow") {
    // The stack runs out inside recurse, not in overflow, so that is the function whose place is
    // printed.
    printOffset(reinterpret_cast<const void*>(&recurse));
    overflow();
  } else if (how == "throw") {
    // A library's exception on a worker that nobody catches, as OpenCV's would be.
    inWorker([] { throw std::runtime_error("cv::Exception: (-215:Assertion failed) !empty()"); });
  } else if (how == "thread-overflow") {
    printOffset(reinterpret_cast<const void*>(&recurse));
    inWorker(overflow);
  }
  return 0;
}
