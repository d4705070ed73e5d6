/*
 * Keeps one offscreen GL context per host, gives the script a framebuffer to draw in, and turns
 * finished frames into pictures that other threads can take. glHostEndFrame blits the drawing into
 * a free slot, starts a read into that slot's pack buffer and sets a fence. glHostCollectFences,
 * called there and from glHostBeginFrame, finds the newest signalled fence, copies its pixels into
 * a picture and publishes it under frameLock. The GL work needs the host's context current, and
 * glHostRebindTargets puts the script's framebuffers back after the host has used its own.
 */
#include "kits/scripthost/gl/GLHost.h"

#include "platform/script/ScriptBytes.h"

#include <algorithm>
#include <cstring>

namespace pellavo::scripthost {

namespace {

// Process-wide: the running thread's own context, which no other thread reads.
thread_local GLHost* currentHost = nullptr;

int clampSide(int v) { return v < 2 ? 1 : std::min(v, GLHost::kMaxSide); }

// Deletes the objects that depend on the drawing buffer's size and zeroes their names; GL ignores
// 0 in these delete calls, so a second run does nothing more. The default vertex array and the
// timer queries stay, as they outlive a resize.
void destroyTargets(GLHost* h) {
  glDeleteFramebuffers(GLHost::kSlots, h->slotFramebuffers.data());
  glDeleteTextures(GLHost::kSlots, h->slotTextures.data());
  glDeleteBuffers(GLHost::kSlots, h->slotPackBuffers.data());
  h->slotFramebuffers.fill(0);
  h->slotTextures.fill(0);
  h->slotPackBuffers.fill(0);
  for (auto& s : h->slotSurfaces) s.reset();
  for (int i = 0; i < h->pendingFenceCount; ++i) glDeleteSync(h->pendingFences[static_cast<size_t>(i)]);
  h->pendingFences.fill(nullptr);
  h->pendingFenceCount = 0;
  const GLuint framebuffers[] = {h->drawFramebuffer, h->resolveFramebuffer};
  const GLuint renderbuffers[] = {h->colorRenderbuffer, h->depthStencilRenderbuffer, h->resolveRenderbuffer};
  glDeleteFramebuffers(2, framebuffers);
  glDeleteRenderbuffers(3, renderbuffers);
  h->drawFramebuffer = h->resolveFramebuffer = 0;
  h->colorRenderbuffer = h->depthStencilRenderbuffer = h->resolveRenderbuffer = 0;
}

// Ends the running query, marks its result as outstanding and moves on to the next of the four,
// index 3 going back to 0. When glHostBeginFrame started no query it must do nothing, since ending
// one then is a GL error.
void endTimer(GLHost* h) {
  if (!h->timerActive) return;
  glEndQuery(GL_TIME_ELAPSED);
  h->timerPending[static_cast<size_t>(h->timerIndex)] = 1;
  h->timerIndex = (h->timerIndex + 1) % 4;
  h->timerActive = 0;
}

// The slot's read-back: rows turned top-first into its picture.
void copyReadBack(GLHost* h, int slot) {
  PixelBufferRef surface = h->surfacePool ? h->surfacePool->make() : nullptr;
  // With every pooled buffer out, the slot's own (free, or it would not have
  // been chosen) takes the frame.
  if (!surface) surface = h->slotSurfaces[static_cast<size_t>(slot)];
  if (!surface) return;
  GLint previous = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previous);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, h->slotPackBuffers[static_cast<size_t>(slot)]);
  const size_t rowBytes = static_cast<size_t>(surface->width()) * 4;
  const auto* mapped = static_cast<const uint8_t*>(
      glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(rowBytes * static_cast<size_t>(surface->height())),
                       GL_MAP_READ_BIT));
  if (mapped) {
    // GL delivers the bottom row first. With a height of 4, picture row 0 comes from mapped row 3
    // and picture row 3 from mapped row 0.
    for (int y = 0; y < surface->height(); ++y) {
      std::memcpy(surface->row(y), mapped + static_cast<size_t>(surface->height() - 1 - y) * rowBytes, rowBytes);
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(previous));
  // The pixels are copied before the lock is taken, so a reader in glHostLatestSurface waits only
  // for the pointer to change.
  std::lock_guard lock(h->frameLock);
  h->slotSurfaces[static_cast<size_t>(slot)] = std::move(surface);
}

bool slotNamedByFence(const GLHost* h, int slot) {
  for (int i = 0; i < h->pendingFenceCount; ++i)
    if (h->pendingFenceSlots[static_cast<size_t>(i)] == slot) return true;
  return false;
}

}  // namespace

GLHost* glHostCreate() {
  (void)script::typedArrayPointerIsBufferBase();
  auto made = createEglOffscreen(EglRobustness::robustAccess);
  if (!made) return nullptr;
  const EglCurrent previous = EglCurrent::capture();
  if (!makeEglOffscreenCurrent(*made)) {
    destroyEglOffscreen(*made);
    previous.restore();
    return nullptr;
  }
  auto* h = new GLHost;
  h->context = *made;
  glGenVertexArrays(1, &h->defaultVertexArray);
  glBindVertexArray(h->defaultVertexArray);
  // WebGL 2 follows OpenGL ES 3, where point sizes set by the shader, seamless cube maps and sRGB
  // encoding on write need no switch. Desktop GL has them off until they are enabled.
  glEnable(GL_PROGRAM_POINT_SIZE);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glGenQueries(4, h->timerQueries.data());
  // drawFramebuffer is still 0, so the resize cannot return early and builds the first targets. It
  // must run before the restore below, because it needs this context current.
  glHostResize(h, 300, 150, 0);
  previous.restore();
  return h;
}

// Keeps the latest picture, destroys the old targets, then builds the drawing framebuffer and the
// slots anew. A request that equals the present size and sample count after clamping changes
// nothing, so 0 x 0 on a 1 x 1 host keeps the drawing.
void glHostResize(GLHost* h, int width, int height, int samples) {
  if (!h) return;
  width = clampSide(width);
  height = clampSide(height);
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::min(samples, static_cast<int>(maxSamples));
  if (samples <= 0) samples = 0;
  if (h->drawFramebuffer && width == h->width && height == h->height && samples == h->samples) return;
  {
    std::lock_guard lock(h->frameLock);
    // destroyTargets drops the slots' references, so the latest picture is saved in heldSurface
    // first. If a second resize comes before a new frame, latestSlot is -1 and the picture already
    // held stays.
    if (h->latestSlot >= 0 && h->slotSurfaces[static_cast<size_t>(h->latestSlot)]) {
      h->heldSurface = h->slotSurfaces[static_cast<size_t>(h->latestSlot)];
    }
    destroyTargets(h);
    h->latestSlot = h->previousSlot = -1;
  }
  h->width = width;
  h->height = height;
  h->samples = samples;
  glGenFramebuffers(1, &h->drawFramebuffer);
  glGenRenderbuffers(1, &h->colorRenderbuffer);
  glGenRenderbuffers(1, &h->depthStencilRenderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, h->drawFramebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, h->colorRenderbuffer);
  if (samples > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, h->colorRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, h->depthStencilRenderbuffer);
  if (samples > 0)
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  else
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, h->depthStencilRenderbuffer);
  // The scissor box and the write masks limit glClear too. New storage has undefined content, so
  // settings left by the script could keep part of it from being cleared.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFFFFFFFFu);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  GLint texture = 0, pack = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
  const auto bytes = static_cast<GLsizeiptr>(width) * height * 4;
  h->surfacePool = PixelBufferPool::create(width, height, PixelFormat::bgra, std::nullopt, 16);
  for (size_t i = 0; i < GLHost::kSlots; ++i) {
    PixelBufferRef surface = h->surfacePool ? h->surfacePool->make() : nullptr;
    if (!surface) continue;
    surface->clear();
    h->slotSurfaces[i] = std::move(surface);
    glGenTextures(1, &h->slotTextures[i]);
    glBindTexture(GL_TEXTURE_2D, h->slotTextures[i]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glGenFramebuffers(1, &h->slotFramebuffers[i]);
    glBindFramebuffer(GL_FRAMEBUFFER, h->slotFramebuffers[i]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, h->slotTextures[i], 0);
    glGenBuffers(1, &h->slotPackBuffers[i]);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, h->slotPackBuffers[i]);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack));
  glHostRebindTargets(h);
}

void glHostRebindTargets(GLHost* h) {
  // The script's framebuffer 0 is really drawFramebuffer, so a recorded 0 is translated for
  // drawing and reading separately. The renderbuffer needs no translation, as binding 0 simply
  // unbinds it.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, h->scriptDrawFramebuffer ? h->scriptDrawFramebuffer : h->drawFramebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, h->scriptReadFramebuffer ? h->scriptReadFramebuffer : h->drawFramebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, h->scriptRenderbuffer);
}

void glHostRelease(GLHost* h) {
  if (!h) return;
  const EglCurrent previous = EglCurrent::capture();
  makeEglOffscreenCurrent(h->context);
  if (h->timerActive) glEndQuery(GL_TIME_ELAPSED);
  destroyTargets(h);
  for (GLsync s : h->syncObjects)
    if (s) glDeleteSync(s);
  glDeleteQueries(4, h->timerQueries.data());
  glDeleteVertexArrays(1, &h->defaultVertexArray);
  glFinish();
  // Compared before the context is destroyed. If the caller already had this context current,
  // there is nothing left to go back to; otherwise the caller's own context is restored.
  const bool wasOurs = previous.context == h->context.context;
  if (currentHost == h) currentHost = nullptr;
  destroyEglOffscreen(h->context);
  if (!wasOurs) previous.restore();
  {
    std::lock_guard lock(h->frameLock);
    h->heldSurface.reset();
  }
  delete h;
}

void glHostMakeCurrent(GLHost* h) {
  currentHost = h;
  if (h) {
    makeEglOffscreenCurrent(h->context);
  } else {
    EglCurrent{}.restore();
  }
}

GLHost* glHostCurrent() { return currentHost; }
int glHostWidth(const GLHost* h) { return h ? h->width : 0; }
int glHostHeight(const GLHost* h) { return h ? h->height : 0; }
int glHostFrameDrawn(const GLHost* h) { return h ? h->frameDrawn : 0; }
double glHostGPUTime(const GLHost* h) { return h ? h->gpuTimeMs : 0; }

QString glHostRendererText(GLHost* h) {
  if (!h) return {};
  const EglCurrent previous = EglCurrent::capture();
  makeEglOffscreenCurrent(h->context);
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? QString::fromUtf8(s) : QStringLiteral("?");
  };
  const QString result = QStringLiteral("%1 (%2)").arg(text(GL_RENDERER), text(GL_VERSION));
  if (previous.context != h->context.context) previous.restore();
  return result;
}

PixelBufferRef glHostLatestSurface(GLHost* h, int64_t* outPublishCount) {
  if (!h) return nullptr;
  std::lock_guard lock(h->frameLock);
  if (outPublishCount) *outPublishCount = h->publishCount;
  if (h->latestSlot < 0) return h->heldSurface;
  return h->slotSurfaces[static_cast<size_t>(h->latestSlot)];
}

void glHostBeginFrame(GLHost* h) {
  if (!h) return;
  glHostMakeCurrent(h);
  h->frameDrawn = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!h->timerPending[i]) continue;
    GLint available = 0;
    glGetQueryObjectiv(h->timerQueries[i], GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) continue;
    GLuint64 ns = 0;
    glGetQueryObjectui64v(h->timerQueries[i], GL_QUERY_RESULT, &ns);
    h->timerPending[i] = 0;
    const double ms = static_cast<double>(ns) / 1e6;
    // A moving average in which the first time counts whole and later ones a fifth: 10 ms followed
    // by 20 ms gives 10 * 0.8 + 20 * 0.2 = 12 ms.
    h->gpuTimeMs = h->gpuTimeMs > 0 ? h->gpuTimeMs * 0.8 + ms * 0.2 : ms;
  }
  glHostCollectFences(h, 0);
  const auto index = static_cast<size_t>(h->timerIndex);
  // A query whose result is still outstanding is not restarted, as that would discard the result;
  // this frame then goes untimed.
  if (!h->timerPending[index]) {
    glBeginQuery(GL_TIME_ELAPSED, h->timerQueries[index]);
    h->timerActive = 1;
  }
}

void glHostEndFrameNoPublish(GLHost* h) {
  if (!h) return;
  endTimer(h);
  h->frameDrawn = 0;
  glFlush();
}

bool glHostEndFrame(GLHost* h, int waitMicroseconds) {
  if (!h) return false;
  endTimer(h);
  if (!h->frameDrawn) {
    glFlush();
    return false;
  }
  h->frameDrawn = 0;
  int slot = -1;
  {
    std::lock_guard lock(h->frameLock);
    // Tries the slots in turn, starting after the publish count: a count of 5 gives the order 2,
    // 3, 0, 1. The latest and previous pictures are passed over, as are slots whose fence is still
    // pending, because the GPU may not be done with them.
    for (int k = 1; k <= GLHost::kSlots && slot < 0; ++k) {
      const int s = static_cast<int>((h->publishCount + k) % GLHost::kSlots);
      const PixelBufferRef& surface = h->slotSurfaces[static_cast<size_t>(s)];
      if (!surface || s == h->latestSlot || s == h->previousSlot || slotNamedByFence(h, s)) continue;
      if (surface.use_count() > 1) continue;  // a reader still holds it
      slot = s;
    }
  }
  if (slot < 0) {
    glFlush();
    return false;
  }
  const bool scissor = glIsEnabled(GL_SCISSOR_TEST);
  const bool discard = glIsEnabled(GL_RASTERIZER_DISCARD);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  if (discard) glDisable(GL_RASTERIZER_DISCARD);
  const auto s = static_cast<size_t>(slot);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, h->drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, h->slotFramebuffers[s]);
  // Also resolves a multisampled drawing buffer, which glReadPixels cannot read directly. Such a
  // resolve requires source and target rectangles of the same size.
  glBlitFramebuffer(0, 0, h->width, h->height, 0, 0, h->width, h->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The read-back must not take the script's pack settings.
  GLint pack = 0, alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, h->slotFramebuffers[s]);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, h->slotPackBuffers[s]);
  // With a pack buffer bound, the null pointer means offset 0 in that buffer, and the call need
  // not wait for the pixels. GL_BGRA gives the byte order of the slot pictures.
  glReadPixels(0, 0, h->width, h->height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  glHostRebindTargets(h);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (discard) glEnable(GL_RASTERIZER_DISCARD);
  // This index stays within the array: a slot with a pending fence is never chosen, so pending
  // fences name different slots and at most three exist at this point.
  const auto n = static_cast<size_t>(h->pendingFenceCount);
  h->pendingFences[n] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  h->pendingFenceSlots[n] = slot;
  ++h->pendingFenceCount;
  int64_t before = 0;
  {
    std::lock_guard lock(h->frameLock);
    before = h->publishCount;
  }
  glHostCollectFences(h, static_cast<int64_t>(std::max(waitMicroseconds, 0)) * 1000);
  std::lock_guard lock(h->frameLock);
  return h->publishCount != before;
}

void glHostCollectFences(GLHost* h, int64_t timeoutNanoseconds) {
  if (!h || h->pendingFenceCount == 0) return;
  int signalled = -1;
  int kept = 0;
  const int count = h->pendingFenceCount;
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    const bool last = i == count - 1;
    const GLuint64 timeout = last ? static_cast<GLuint64>(std::max<int64_t>(timeoutNanoseconds, 0)) : 0;
    // Fences are stored oldest first, and only the newest one gets the timeout; the others are
    // just polled. A fence that was never flushed to the GPU might not signal at all, so a call
    // that may wait also flushes.
    const GLenum status =
        glClientWaitSync(h->pendingFences[at], timeoutNanoseconds != 0 ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, timeout);
    // An unfinished fence moves down and keeps its order. With fences for slots 1, 2 and 3, the
    // first two signalled, slot 3 moves to index 0 and signalled ends as 2. Slot 1 loses its fence
    // without being published and can be chosen again.
    if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) {
      glDeleteSync(h->pendingFences[at]);
      signalled = h->pendingFenceSlots[at];
    } else {
      h->pendingFences[static_cast<size_t>(kept)] = h->pendingFences[at];
      h->pendingFenceSlots[static_cast<size_t>(kept)] = h->pendingFenceSlots[at];
      ++kept;
    }
  }
  for (int i = kept; i < count; ++i) h->pendingFences[static_cast<size_t>(i)] = nullptr;
  h->pendingFenceCount = kept;
  if (signalled < 0) return;
  // Only the newest finished frame is read back; older ones are skipped.
  copyReadBack(h, signalled);
  // Taken only after copyReadBack has returned, because that function locks frameLock itself and
  // std::mutex cannot be locked twice by one thread.
  std::lock_guard lock(h->frameLock);
  h->heldSurface.reset();
  h->previousSlot = h->latestSlot;
  h->latestSlot = signalled;
  ++h->publishCount;
}

}  // namespace pellavo::scripthost
