/*
 * Builds an OpenGL 4.3 core context that needs no window, and saves and restores whichever context
 * a thread has current. Creation picks a display, a configuration, the strongest robustness the
 * driver grants and, only where a context cannot be current without a surface, a small pbuffer.
 * The handles travel in a plain struct with no destructor, so whoever holds it must pass it to
 * destroyEglOffscreen. A new context has to be made current before any GL call.
 */
#include "platform/gpu/EglOffscreen.h"

#include "support/Localized.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace pellavo {

namespace {

// Accepts whole space-separated names only. Searching for "EGL_A" in "EGL_AB EGL_A" rejects the
// first hit, which is followed by 'B', and accepts the second. A null list, which EGL returns when
// a query fails, holds nothing.
bool eglListHas(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

Result<EglOffscreen> eglFailure(const char* detail) {
  return makeFailure(localized("Grafik işlemcisi hazırlanamadı"), QStringLiteral("gpu"), QString::fromUtf8(detail));
}

}  // namespace

Result<EglOffscreen> createEglOffscreen(EglRobustness robustness) {
  EGLDisplay display = EGL_NO_DISPLAY;
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay && eglListHas(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  // Reached with no display both when the surfaceless platform is not offered and when asking for
  // it failed.
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) return eglFailure("no EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return eglFailure("eglInitialize failed");
  // EGL starts each thread with OpenGL ES bound, so desktop OpenGL must be chosen before
  // eglCreateContext. The binding belongs to the calling thread.
  if (!eglBindAPI(EGL_OPENGL_API)) return eglFailure("no desktop OpenGL through EGL");
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  const bool surfaceless = eglListHas(extensions, "EGL_KHR_surfaceless_context");
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, hence the separate test of the count.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    return eglFailure("no EGL configuration for OpenGL");
  }
  const EGLint robustAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET,
                                     EGL_NONE};
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint robustAccessAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                           EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                           EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE,
                                           EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET,
                                           EGL_NONE};
  // Reset notification is core from EGL 1.5 on; earlier versions need the extension. Without
  // either, the robust attempts are skipped.
  const bool canAskRobust = eglListHas(extensions, "EGL_EXT_create_context_robustness") || major > 1 || minor >= 5;
  EGLContext context = EGL_NO_CONTEXT;
  if (robustness == EglRobustness::robustAccess && canAskRobust) {
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, robustAccessAttributes);
  }
  // Serves resetNotification directly and is also the second try for robustAccess, which thus
  // loses only the access checks here. The plain context comes last, so a caller cannot tell from
  // the result which level it got.
  if (context == EGL_NO_CONTEXT && robustness != EglRobustness::none && canAskRobust) {
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, robustAttributes);
  }
  if (context == EGL_NO_CONTEXT) context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return eglFailure("no OpenGL 4.3 core context");
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless) {
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    if (surface == EGL_NO_SURFACE) {
      // No EglOffscreen exists yet to carry the context, so it must be destroyed here or it would
      // leak.
      eglDestroyContext(display, context);
      return eglFailure("no pbuffer surface");
    }
  }
  EglOffscreen made;
  made.display = display;
  made.context = context;
  made.surface = surface;
  made.surfaceless = surfaceless;
  return made;
}

void destroyEglOffscreen(EglOffscreen& c) {
  if (!c.context) return;
  // EGL puts off destroying a context that is still current, so the calling thread lets go of it
  // first.
  if (eglGetCurrentContext() == c.context) eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (c.surface) eglDestroySurface(c.display, c.surface);
  eglDestroyContext(c.display, c.context);
  // Clearing the handles makes a second call return at the first line.
  c = EglOffscreen{};
}

bool makeEglOffscreenCurrent(const EglOffscreen& c) {
  // On the surfaceless path both surfaces are null, which EGL_KHR_surfaceless_context permits.
  return eglMakeCurrent(c.display, c.surface, c.surface, c.context) == EGL_TRUE;
}

EglCurrent EglCurrent::capture() {
  EglCurrent c;
  c.display = eglGetCurrentDisplay();
  c.context = eglGetCurrentContext();
  c.draw = eglGetCurrentSurface(EGL_DRAW);
  c.read = eglGetCurrentSurface(EGL_READ);
  return c;
}

// Must run on the thread that called capture, since what is current belongs to a thread.
void EglCurrent::restore() const {
  if (context && display) {
    eglMakeCurrent(display, draw, read, context);
    return;
  }
  // Nothing was current at capture, so whatever is current now was borrowed since and is released
  // on its own display; with no display there is nothing to release.
  EGLDisplay any = eglGetCurrentDisplay();
  if (any != EGL_NO_DISPLAY) eglMakeCurrent(any, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace pellavo
