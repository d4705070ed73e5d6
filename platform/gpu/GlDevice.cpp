#include "platform/gpu/GlDevice.h"

#include "platform/gpu/EglOffscreen.h"
#include "platform/gpu/Gl.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <EGL/egl.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace pellavo {

namespace {

struct Context {
  EglOffscreen egl;
  GLuint vertexArray = 0;
};

// Made on the GL thread.
Result<Context> makeContext(GlInfo& info) {
  Context c;
  auto made = createEglOffscreen(EglRobustness::resetNotification);
  if (!made) return made.failure();
  c.egl = *made;
  if (!makeEglOffscreenCurrent(c.egl)) {
    destroyEglOffscreen(c.egl);
    return makeFailure(localized("Grafik işlemcisi hazırlanamadı"), QStringLiteral("gpu"),
                       QStringLiteral("eglMakeCurrent failed"));
  }
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? QString::fromUtf8(s) : QString();
  };
  info.renderer = text(GL_RENDERER);
  info.version = text(GL_VERSION);
  info.vendor = text(GL_VENDOR);
  info.surfaceless = c.egl.surfaceless;
  // Core profiles draw nothing without a vertex array bound; ours carry no
  // attributes (vertex positions come from gl_VertexID).
  glGenVertexArrays(1, &c.vertexArray);
  glBindVertexArray(c.vertexArray);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return c;
}

}  // namespace

bool GlInfo::isSoftwareRenderer(const QString& renderer) {
  const QString r = renderer.toLower();
  return r.contains(QLatin1String("llvmpipe")) || r.contains(QLatin1String("softpipe")) ||
         r.contains(QLatin1String("swrast")) || r.contains(QLatin1String("software"));
}

bool GlInfo::software() const { return isSoftwareRenderer(renderer); }

// Process-wide: the running thread's own context, which no other thread reads.
static thread_local std::unordered_map<const void*, std::shared_ptr<void>>* currentStates = nullptr;

namespace {

// Threads given up while still inside the driver. Should the process end while
// one of them runs, the driver's own teardown at exit would free what that
// thread is drawing with, and the process would crash after its work is done.
// Process-wide: the lock of this file's own cache.
std::mutex abandonedMutex;
// Process-wide: a count of the library's own work, which benches and tests read.
int abandonedThreads = 0;  // guarded by abandonedMutex

// Runs before the static destructors and the libraries' own teardown (it is
// registered after them): with a thread still inside the driver the process
// ends at once, with the status it was ending with.
void endWithoutDriverTeardown(int status, void*) {
  std::lock_guard lock(abandonedMutex);
  if (abandonedThreads == 0) return;
  std::fflush(nullptr);
  std::_Exit(status);
}

void abandonThread() {
  static const bool registered = [] { return on_exit(endWithoutDriverTeardown, nullptr) == 0; }();
  (void)registered;
  std::lock_guard lock(abandonedMutex);
  ++abandonedThreads;
}

void abandonedThreadEnded() {
  std::lock_guard lock(abandonedMutex);
  --abandonedThreads;
}

}  // namespace

struct GlDevice::Core {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable settled;  // a job finished or the device was lost
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::atomic<bool> lost{false};
  bool abandoned = false;  // counted among the abandoned threads; guarded by mutex
  // Jobs whose callers stopped waiting before they finished, and the moment
  // the device is given up should they not all have come back; guarded by mutex.
  int late = 0;
  // Jobs gone late since the last one that finished in time.
  int lateInARow = 0;
  Clock::time_point lateSince, giveUpAt;
  std::chrono::milliseconds lateGrace{kLateGrace};
  GlInfo info;
  Context context;
  // GL-thread state; touched by jobs only.
  std::unordered_map<const void*, std::shared_ptr<void>> states;

  void loop(const std::shared_ptr<Core>& self, std::function<void(Result<void>)> started) {
    auto made = makeContext(info);
    if (!made) {
      started(made.failure());
      eglReleaseThread();
      endAbandoned();
      return;
    }
    context = *made;
    currentStates = &states;
    started(success());
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (stopping || lost) break;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
      if (lost) break;  // a late job that came back after its caller gave up
    }
    {
      std::lock_guard lock(mutex);
      jobs.clear();
    }
    states.clear();
    currentStates = nullptr;
    glDeleteVertexArrays(1, &context.vertexArray);
    destroyEglOffscreen(context.egl);
    eglReleaseThread();
    endAbandoned();
    (void)self;
  }
  // With mutex held: whether late work has run past its grace, which loses the device.
  bool overdue() {
    if (lost) return true;
    if (late == 0 || Clock::now() < giveUpAt) return false;
    giveUp();
    return true;
  }
  // With mutex held.
  void giveUp() {
    lost = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lateSince);
    logLine(QStringLiteral("[gpu] GL work did not finish in %1 ms; the device is given up").arg(ms.count()));
    abandon();
    settled.notify_all();
    wake.notify_all();
  }
  // Called with mutex held, by whoever gives the thread up while it may be inside the driver.
  void abandon() {
    if (abandoned) return;
    abandoned = true;
    abandonThread();
  }
  void endAbandoned() {
    std::lock_guard lock(mutex);
    if (abandoned) abandonedThreadEnded();
    abandoned = false;
  }
  std::thread thread;
};

GlDevice::GlDevice(std::shared_ptr<Core> core) : core_(std::move(core)) {}

namespace {
// Process-wide: for the same reason as above.
thread_local std::chrono::milliseconds threadPatience{0};
}

GlDevice::Patience::Patience(std::chrono::milliseconds least) : previous_(threadPatience) {
  threadPatience = std::max(threadPatience, least);
}

GlDevice::Patience::~Patience() { threadPatience = previous_; }

Result<std::shared_ptr<GlDevice>> GlDevice::create(std::chrono::milliseconds timeout,
                                                   std::chrono::milliseconds lateGrace) {
  auto core = std::make_shared<Core>();
  core->lateGrace = lateGrace;
  struct Start {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<void>> result;
  };
  auto start = std::make_shared<Start>();
  core->thread = std::thread([core, start] {
    core->loop(core, [start](Result<void> r) {
      std::lock_guard lock(start->mutex);
      start->result = std::move(r);
      start->done.notify_all();
    });
  });
  std::unique_lock lock(start->mutex);
  if (!start->done.wait_for(lock, timeout, [&] { return start->result.has_value(); })) {
    // Should the driver come back after all, the thread ends instead of idling.
    {
      std::lock_guard coreLock(core->mutex);
      core->stopping = true;
      core->lost = true;
      core->abandon();
    }
    core->wake.notify_all();
    core->thread.detach();
    return makeFailure(localized("Grafik işlemcisi hazırlanamadı"), QStringLiteral("gpu"),
                       QStringLiteral("the GL context did not start in time"));
  }
  if (!*start->result) {
    core->thread.join();
    return start->result->failure();
  }
  logLine(QStringLiteral("[gpu] %1 (%2, %3)")
              .arg(core->info.renderer, core->info.version,
                   core->info.surfaceless ? QStringLiteral("surfaceless") : QStringLiteral("pbuffer")));
  return std::shared_ptr<GlDevice>(new GlDevice(std::move(core)));
}

GlDevice::~GlDevice() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    core_->jobs.clear();
    // A late job may never come back either.
    if (core_->late > 0 && !core_->lost) {
      core_->lost = true;
      core_->abandon();
    }
  }
  core_->wake.notify_all();
  // A lost device's thread may be stuck in the driver for good.
  if (core_->lost) {
    core_->thread.detach();
  } else {
    core_->thread.join();
  }
}

const GlInfo& GlDevice::info() const { return core_->info; }

bool GlDevice::lost() const {
  std::lock_guard lock(core_->mutex);
  return core_->overdue();
}

bool GlDevice::run(std::function<void()> job, std::chrono::milliseconds timeout) {
  timeout = std::max(timeout, threadPatience);
  Core* core = core_.get();
  std::unique_lock lock(core->mutex);
  if (core->stopping || core->overdue()) return false;
  const auto deadline = Clock::now() + timeout;
  // Late work still holds the GL thread; a job queued behind it would only
  // wait for it anyway, and would go late itself were it not to come back.
  if (core->late > 0) {
    core->settled.wait_until(lock, std::min(deadline, core->giveUpAt), [&] { return core->late == 0 || core->lost; });
    if (core->overdue() || core->late > 0) return false;
  }
  struct State {
    bool done = false, finished = false, late = false;  // guarded by the core's mutex
  };
  auto state = std::make_shared<State>();
  core->jobs.push_back([job = std::move(job), state, self = core_] {
    job();
    // A reset context has lost whatever the job made; its result is not used.
    const bool reset = glGetGraphicsResetStatus() != GL_NO_ERROR;
    std::lock_guard l(self->mutex);
    if (reset && !self->lost.exchange(true)) logLine("[gpu] the GL context was lost; the device is given up");
    state->done = true;
    state->finished = !reset;
    if (state->late) {
      --self->late;
    } else {
      self->lateInARow = 0;
    }
    self->settled.notify_all();
  });
  core->wake.notify_all();
  // Work queued behind a job that hangs fails as soon as the device is lost.
  core->settled.wait_until(lock, deadline, [&] { return state->done || core->lost.load(); });
  if (state->done) return state->finished;
  if (core->lost) return false;
  state->late = true;
  if (core->late++ == 0) {
    core->lateSince = Clock::now() - timeout;
    core->giveUpAt = Clock::now() + core->lateGrace;
  }
  // Late once is a busy moment; late again with nothing in time between is
  // work this device cannot do in time, and a live picture must not stall on
  // it frame after frame.
  if (++core->lateInARow >= kLateInARow) {
    core->giveUp();
  } else {
    logLine(QStringLiteral("[gpu] GL work did not finish in %1 ms; it goes on without its caller").arg(timeout.count()));
  }
  return false;
}

void* GlDevice::stateFor(const void* key, const std::function<std::shared_ptr<void>()>& make) {
  auto& slot = (*currentStates)[key];
  if (!slot) slot = make();
  return slot.get();
}

}  // namespace pellavo
