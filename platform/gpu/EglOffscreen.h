#pragma once
// An OpenGL 4.3 core context without a window: EGL's surfaceless platform
// where Mesa offers it, a small pbuffer otherwise. The studio's own GL thread
// and every script graphics host make theirs here, so both run on the same
// kind of context. The display is process-wide and never terminated:
// terminating it would pull contexts from under threads that still hold one.

#include "support/Result.h"

namespace pellavo {

struct EglOffscreen {
  void* display = nullptr;  // EGLDisplay
  void* context = nullptr;  // EGLContext
  void* surface = nullptr;  // EGLSurface; null on the surfaceless platform
  bool surfaceless = false;
  explicit operator bool() const { return context != nullptr; }
};

enum class EglRobustness {
  none,
  resetNotification,  // GPU resets lose the context (where the driver can tell)
  // Also out-of-range buffer reads and writes by draws and shaders are
  // contained, as contexts that run outside code must have; falls back to a
  // plain context where the driver has no robust access.
  robustAccess,
};

// A new context, not made current.
Result<EglOffscreen> createEglOffscreen(EglRobustness robustness);
void destroyEglOffscreen(EglOffscreen& context);
// Makes the context current on the calling thread; false when EGL refuses.
bool makeEglOffscreenCurrent(const EglOffscreen& context);

// What is current on the calling thread, to put back after borrowing it.
struct EglCurrent {
  void* display = nullptr;
  void* draw = nullptr;
  void* read = nullptr;
  void* context = nullptr;
  static EglCurrent capture();
  void restore() const;  // releases the thread's context when none was current
};

}  // namespace pellavo
