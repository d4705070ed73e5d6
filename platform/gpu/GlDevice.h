#pragma once
// One EGL context with OpenGL 4.3 core, owned by a thread of its own. Every
// piece of GL work is a job run on that thread; the submitting thread waits
// for it with a time-out. A job that does not finish in time is late: its
// caller draws that frame another way, and later work waits for the late job
// to come back, within its own time-out. A job still running lateGrace after
// its time-out (an endless shader, a hung driver), or a second job late with
// none in time between (work this device cannot do in time), marks the device
// lost, and the device takes no more work; a busy machine that makes one draw
// merely slow does not cost the process its GL device. A lost device's thread
// is abandoned, never joined, so a stuck driver cannot hold up the program or
// its exit; the owner makes a fresh device instead (GlQueue does). A process
// that ends while such a thread is still inside the driver ends at once,
// before the driver's teardown can free what that thread draws with.
//
// Jobs must not reference the caller's stack: after a time-out the caller has
// moved on while the job may still be running. Hand them shared state.

#include "support/Result.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace pellavo {

struct GlInfo {
  QString renderer;
  QString version;
  QString vendor;
  bool surfaceless = false;  // made on the surfaceless platform (else over a pbuffer)
  // A rasteriser that runs on the CPU (llvmpipe, softpipe, swrast).
  bool software() const;
  static bool isSoftwareRenderer(const QString& renderer);
};

class GlDevice {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kStartTimeout{10000};
  static constexpr std::chrono::milliseconds kLateGrace{8000};
  static constexpr int kLateInARow = 2;

  // Starts the thread and makes the context on it; logs the renderer once.
  static Result<std::shared_ptr<GlDevice>> create(std::chrono::milliseconds timeout = kStartTimeout,
                                                  std::chrono::milliseconds lateGrace = kLateGrace);

  // While one lives, GL work submitted from this thread waits at least
  // `least` before it counts as late: for threads whose work nobody watches
  // live (kit checks, sheets, the agent's tools), where a busy machine should
  // slow the answer down rather than fail it.
  class Patience {
   public:
    explicit Patience(std::chrono::milliseconds least);
    ~Patience();
    Patience(const Patience&) = delete;
    Patience& operator=(const Patience&) = delete;

   private:
    std::chrono::milliseconds previous_;
  };

  ~GlDevice();
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  const GlInfo& info() const;
  bool lost() const;

  // Runs `job` on the GL thread with the context current. False when the
  // device is lost, when late work did not come back within `timeout`, or
  // when the job did not finish within it (it is late then: see above for
  // when that loses the device).
  bool run(std::function<void()> job, std::chrono::milliseconds timeout);

  // State that jobs keep between runs on the current GL thread (programs,
  // caches), made on first use by `make` and dropped with the context. Only
  // inside a job; static so that a job never needs the device object, which
  // its caller may drop after a time-out.
  template <class T>
  static T& threadState(const void* key, const std::function<std::shared_ptr<T>()>& make) {
    return *static_cast<T*>(stateFor(key, [&]() -> std::shared_ptr<void> { return make(); }));
  }

 private:
  struct Core;
  explicit GlDevice(std::shared_ptr<Core> core);
  static void* stateFor(const void* key, const std::function<std::shared_ptr<void>()>& make);
  std::shared_ptr<Core> core_;
};

}  // namespace pellavo
