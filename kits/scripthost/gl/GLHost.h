#pragma once
// The offscreen GL context of one script context, with its frame surfaces.
//
// A script draws through `__gl` into the host's drawing framebuffer, which it
// sees as the default framebuffer. Each finished frame is copied by the GPU
// into one of four slots and read back into that slot's picture; readers on
// other threads take the newest finished picture (`glHostLatestSurface`)
// without waiting and without a copy. A slot whose picture a reader still
// holds is never written.
//
// Threads: everything but glHostLatestSurface runs on the thread the host was
// made current on, one thread at a time; the owner serialises calls into the
// script. The current host is per thread, like the current GL context.

#include "platform/gpu/EglOffscreen.h"
#include "platform/gpu/Gl.h"
#include "platform/picture/PixelBuffer.h"

#include <JavaScriptCore/JavaScript.h>

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>

namespace pellavo::scripthost {

struct GLHost {
  static constexpr int kSlots = 4;
  static constexpr int kSyncHandles = 512;  // handle 0 is never used
  static constexpr int kMaxSide = 4096;

  EglOffscreen context;
  int width = 0;
  int height = 0;
  int samples = 0;
  GLuint drawFramebuffer = 0;
  GLuint colorRenderbuffer = 0;
  GLuint depthStencilRenderbuffer = 0;
  std::array<GLuint, kSlots> slotFramebuffers{};
  std::array<GLuint, kSlots> slotTextures{};
  std::array<GLuint, kSlots> slotPackBuffers{};    // read-back target of each slot
  std::array<PixelBufferRef, kSlots> slotSurfaces;  // BGRA, top row first; null when it could not be made
  // Each finished frame is copied into a fresh buffer of this pool, so that
  // every published picture has a serial of its own (readers cache by it).
  std::shared_ptr<PixelBufferPool> surfacePool;
  GLuint resolveFramebuffer = 0;
  GLuint resolveRenderbuffer = 0;
  GLuint defaultVertexArray = 0;
  GLuint scriptDrawFramebuffer = 0;
  GLuint scriptReadFramebuffer = 0;
  GLuint scriptRenderbuffer = 0;
  GLuint scriptUnpackBuffer = 0;
  int unpackFlipY = 0;
  int unpackPremultiplyAlpha = 0;
  int unpackAlignment = 4;
  int unpackRowLength = 0;
  int unpackSkipRows = 0;
  int unpackSkipPixels = 0;
  int unpackImageHeight = 0;
  int unpackSkipImages = 0;
  int frameDrawn = 0;

  std::mutex frameLock;  // guards the next four
  int latestSlot = -1;
  int previousSlot = -1;
  int64_t publishCount = 0;
  PixelBufferRef heldSurface;

  std::array<GLsync, kSlots> pendingFences{};
  std::array<int, kSlots> pendingFenceSlots{};
  int pendingFenceCount = 0;
  std::array<GLuint, 4> timerQueries{};
  std::array<int, 4> timerPending{};
  int timerIndex = 0;
  int timerActive = 0;
  double gpuTimeMs = 0;
  std::array<GLsync, kSyncHandles> syncObjects{};
};

// Null when no context can be made. Leaves the thread's current context and
// current host as they were. The drawing buffer starts at 300 x 150.
GLHost* glHostCreate();
// Sizes are clamped to 1...4096, samples to the device's maximum (0 or less:
// not multisampled). Needs the host's context current. A change clears the
// drawing buffer and empties every slot; the latest picture stays readable
// until a frame of the new size finishes.
void glHostResize(GLHost* host, int width, int height, int samples);
void glHostRelease(GLHost* host);
void glHostMakeCurrent(GLHost* host);
GLHost* glHostCurrent();
int glHostWidth(const GLHost* host);
int glHostHeight(const GLHost* host);
int glHostFrameDrawn(const GLHost* host);
double glHostGPUTime(const GLHost* host);
QString glHostRendererText(GLHost* host);
// The newest finished picture (or the one held across a resize), shared with
// the host: treat it as read-only. Safe from any thread.
PixelBufferRef glHostLatestSurface(GLHost* host, int64_t* outPublishCount = nullptr);
void glHostBeginFrame(GLHost* host);
// True when a frame became the latest during the call.
bool glHostEndFrame(GLHost* host, int waitMicroseconds);
void glHostEndFrameNoPublish(GLHost* host);
void glHostCollectFences(GLHost* host, int64_t timeoutNanoseconds);
// Binds the script's framebuffers and renderbuffer again after the host used
// its own, the drawing framebuffer standing for 0.
void glHostRebindTargets(GLHost* host);
// Adds `__gl` (the WebGL 2 table, pictures, fonts, Canvas 2D) to the context.
void glHostInstallAPI(GLHost* host, JSGlobalContextRef context);

}  // namespace pellavo::scripthost
