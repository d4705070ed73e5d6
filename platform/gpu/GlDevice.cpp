#include "platform/gpu/GlDevice.h"

#include "platform/gpu/Gl.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace pellavo {

namespace {

bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  GLuint vertexArray = 0;
};

// Made on the GL thread. The display is process-wide and never terminated:
// terminating it would pull contexts from under abandoned threads.
Result<Context> makeContext(GlInfo& info) {
  auto fail = [](const char* detail) {
    return makeFailure(localized("Grafik işlemcisi hazırlanamadı"), QStringLiteral("gpu"), QString::fromUtf8(detail));
  };
  Context c;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  if (c.display == EGL_NO_DISPLAY) c.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (c.display == EGL_NO_DISPLAY) return fail("no EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(c.display, &major, &minor)) return fail("eglInitialize failed");
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("no desktop OpenGL through EGL");
  const bool surfaceless = hasExtension(eglQueryString(c.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(c.display, configAttributes, &config, 1, &count) || count < 1) {
    return fail("no EGL configuration for OpenGL");
  }
  // Where the driver can tell, a GPU reset is reported to us (the device is
  // then lost) instead of leaving the context quietly broken.
  const EGLint robustAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET,
                                     EGL_NONE};
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  if (hasExtension(eglQueryString(c.display, EGL_EXTENSIONS), "EGL_EXT_create_context_robustness") ||
      major > 1 || minor >= 5) {
    c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, robustAttributes);
  }
  if (c.context == EGL_NO_CONTEXT) c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, contextAttributes);
  if (c.context == EGL_NO_CONTEXT) return fail("no OpenGL 4.3 core context");
  if (!surfaceless) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    c.surface = eglCreatePbufferSurface(c.display, config, pbufferAttributes);
    if (c.surface == EGL_NO_SURFACE) {
      eglDestroyContext(c.display, c.context);
      return fail("no pbuffer surface");
    }
  }
  if (!eglMakeCurrent(c.display, c.surface, c.surface, c.context)) {
    if (c.surface != EGL_NO_SURFACE) eglDestroySurface(c.display, c.surface);
    eglDestroyContext(c.display, c.context);
    return fail("eglMakeCurrent failed");
  }
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? QString::fromUtf8(s) : QString();
  };
  info.renderer = text(GL_RENDERER);
  info.version = text(GL_VERSION);
  info.vendor = text(GL_VENDOR);
  info.surfaceless = surfaceless;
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

static thread_local std::unordered_map<const void*, std::shared_ptr<void>>* currentStates = nullptr;

struct GlDevice::Core {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable settled;  // a job finished or the device was lost
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  std::atomic<bool> lost{false};
  GlInfo info;
  Context context;
  // GL-thread state; touched by jobs only.
  std::unordered_map<const void*, std::shared_ptr<void>> states;

  void loop(const std::shared_ptr<Core>& self, std::function<void(Result<void>)> started) {
    auto made = makeContext(info);
    if (!made) {
      started(made.failure());
      eglReleaseThread();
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
    eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context.surface != EGL_NO_SURFACE) eglDestroySurface(context.display, context.surface);
    eglDestroyContext(context.display, context.context);
    eglReleaseThread();
    (void)self;
  }
  std::thread thread;
};

GlDevice::GlDevice(std::shared_ptr<Core> core) : core_(std::move(core)) {}

Result<std::shared_ptr<GlDevice>> GlDevice::create(std::chrono::milliseconds timeout) {
  auto core = std::make_shared<Core>();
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

bool GlDevice::lost() const { return core_->lost; }

bool GlDevice::run(std::function<void()> job, std::chrono::milliseconds timeout) {
  if (core_->lost) return false;
  auto finished = std::make_shared<bool>(false);  // guarded by core_->mutex
  Core* core = core_.get();
  std::unique_lock lock(core_->mutex);
  if (core_->stopping) return false;
  core_->jobs.push_back([job = std::move(job), finished, self = core_] {
    job();
    // A reset context has lost whatever the job made; its result is not used.
    const bool reset = glGetGraphicsResetStatus() != GL_NO_ERROR;
    std::lock_guard l(self->mutex);
    if (reset && !self->lost.exchange(true)) logLine("[gpu] the GL context was lost; the device is given up");
    *finished = !reset;
    self->settled.notify_all();
  });
  core_->wake.notify_all();
  // Work queued behind a job that hangs fails as soon as the device is lost.
  if (core_->settled.wait_for(lock, timeout, [&] { return *finished || core->lost.load(); }) && *finished) return true;
  if (!core_->lost.exchange(true)) {
    logLine(QStringLiteral("[gpu] GL work did not finish in %1 ms; the device is given up").arg(timeout.count()));
  }
  core_->settled.notify_all();
  core_->wake.notify_all();
  return false;
}

void* GlDevice::stateFor(const void* key, const std::function<std::shared_ptr<void>()>& make) {
  auto& slot = (*currentStates)[key];
  if (!slot) slot = make();
  return slot.get();
}

}  // namespace pellavo
