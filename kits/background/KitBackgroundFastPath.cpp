/*
 * Draws backgrounds without stalling on the GPU read-back. Each draw() runs a job that collects
 * finished reads, starts a new one into a pixel-buffer object with a fence behind it, and hands
 * back the newest finished picture of the same drawing, which may stem from an earlier call;
 * nullopt means there is none to show. Targets circulate between the free lists and the flight
 * queue in Side, and sweep() retires sizes that fell out of use. Programs compile on a separate
 * serial queue, with the outcome per device and shader kept in a registry under a lock.
 */
#include "kits/background/KitBackgroundFastPath.h"

#include "kits/background/KitBackShader.h"
#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "platform/SerialQueue.h"
#include "platform/gpu/Gl.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/PixelBuffer.h"
#include "support/LogLine.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

namespace pellavo {

namespace {

// Process-wide: a background queue or pool that outlives the views that use it.
SerialQueue& fastCompileQueue() {
  static auto* queue = new SerialQueue("pellavo.background.gl");  // lives for the process: a compile may run at exit
  return *queue;
}

// GLSL on Mesa has no fast-math switch: the flag is honoured by being read
// and logged, and both values compile the same programs.
void noteBackgroundMathMode() {
  static const bool once = [] {
    const bool safe = qgetenv("PELLAVO_BGMATH") == "safe";
    logLine(QStringLiteral("[arka plan] matematik kipi: %1 (GL yolunda ikisi aynı derlenir)")
                .arg(safe ? QStringLiteral("safe") : QStringLiteral("fast")));
    return true;
  }();
  (void)once;
}

struct FastRegistry {
  struct Entry {
    // The key holds only the device's address, which a later device could be given again;
    // comparing this pointer tells the two apart. Being weak, it does not keep the device alive.
    std::weak_ptr<GlDevice> device;
    KitBackgroundFastPath::Programs state = KitBackgroundFastPath::Programs::pending;
  };
  std::mutex lock;
  QHash<QString, Entry> entries;
};

// Process-wide: what compiled on which device, which the compile queue may still write at exit.
FastRegistry& fastRegistry() {
  static FastRegistry r;
  return r;
}

QString fastRegistryKey(const KitBackShader& shader, const GlDevice* device) {
  return QString::number(reinterpret_cast<quintptr>(device), 16) + QLatin1Char('|') + shader.digest();
}

class FastGlFence : public KitBackgroundFastPath::Fence {
 public:
  // The flush sends the fence to the GPU. signalled() polls without flushing, so an unsent fence
  // might never be seen to complete.
  FastGlFence() : sync_(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) { glFlush(); }
  ~FastGlFence() override {
    if (sync_) glDeleteSync(sync_);
  }
  // A zero timeout makes this a poll. Everything except a timeout counts as done, a failed wait or
  // a missing sync object included, so a broken fence cannot block the queue; mapping the buffer
  // then waits for the read if it has to.
  bool signalled() override {
    if (!sync_) return true;
    const GLenum r = glClientWaitSync(sync_, 0, 0);
    return r != GL_TIMEOUT_EXPIRED;
  }

 private:
  GLsync sync_ = nullptr;
};

QString fastTargetKey(int width, int height) { return QStringLiteral("%1x%2x80").arg(width).arg(height); }

// Names a drawing by shader and sizes but not by time, for example `digest|640x360|1920x1080`.
// That is what lets draw() return an earlier frame of the same background while the current one is
// still being read.
QString fastDrawingKey(const KitBackShader& shader, const KitBackDraw& d) {
  return QStringLiteral("%1|%2x%3|%4x%5")
      .arg(shader.digest())
      .arg(d.width)
      .arg(d.height)
      .arg(d.outWidth)
      .arg(d.outHeight);
}

// A read-back target: the pixel-buffer object a finished texture is read
// into, and the fence of the read while it is in flight.
struct FastTarget {
  // Owned by the target and freed through release(), which has to run on the GL thread. Zeroing it
  // there makes a second release harmless.
  GLuint pbo = 0;
  int width = 0, height = 0;
  QString key;
  QString drawing;
  std::unique_ptr<KitBackgroundFastPath::Fence> fence;
  void release() {
    fence.reset();
    if (pbo) glDeleteBuffers(1, &pbo);
    pbo = 0;
  }
};

}  // namespace

// Held by shared pointer in the jobs too, so a job that outlasts its caller's wait still has its
// state. A target sits in one of `flight`, `free` and `doomed` at a time, or is in the hands of
// the running job.
struct KitBackgroundFastPath::Side {
  std::deque<std::shared_ptr<FastTarget>> flight;
  QHash<QString, std::vector<std::shared_ptr<FastTarget>>> free;
  QSet<QString> used;
  // Targets retired by sweep(), which makes no GL calls itself; the next draw job deletes their
  // buffers.
  std::vector<std::shared_ptr<FastTarget>> doomed;
  struct Finished {
    PixelBufferRef pixels;
    Picture picture;
  };
  QHash<QString, Finished> finished;
  QHash<QString, std::shared_ptr<PixelBufferPool>> pools;

  std::shared_ptr<PixelBufferPool> poolFor(int width, int height) {
    const QString key = fastTargetKey(width, height);
    if (auto it = pools.constFind(key); it != pools.constEnd()) return *it;
    if (pools.size() >= kFinishedLimit) pools.clear();
    auto pool = PixelBufferPool::create(width, height, PixelFormat::bgra);
    if (pool) pools.insert(key, pool);
    return pool;
  }

  // On the GL thread: the targets whose fences signalled, in order, copied
  // into pooled buffers; a pending fence keeps every later one waiting too.
  void collect() {
    while (!flight.empty() && flight.front()->fence && flight.front()->fence->signalled()) {
      auto target = flight.front();
      flight.pop_front();
      // The fence must go before the target is reused, as it belongs to the read that has just
      // ended.
      target->fence.reset();
      const auto pool = poolFor(target->width, target->height);
      PixelBufferRef out = pool ? pool->make() : nullptr;
      const size_t rowBytes = static_cast<size_t>(target->width) * 4;
      const size_t size = rowBytes * target->height;
      glBindBuffer(GL_PIXEL_PACK_BUFFER, target->pbo);
      const auto* mapped = static_cast<const uint8_t*>(
          glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT));
      if (mapped && out) {
        // The mapped data is packed tightly, 7680 bytes a row at a width of 1920, while the
        // buffer's rows are reached through row(); copying row by row does not assume that both
        // have the same stride.
        for (int y = 0; y < target->height; ++y) std::memcpy(out->row(y), mapped + y * rowBytes, rowBytes);
        out->setOpaque(false);
        // At the limit the whole table is emptied, but replacing the picture of a known drawing
        // does not grow it and so clears nothing.
        if (finished.size() >= kFinishedLimit && !finished.contains(target->drawing)) finished.clear();
        finished.insert(target->drawing, Finished{out, Picture::fromBuffer(out)});
      }
      if (mapped) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
      glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
      // The target returns to the free list even when mapping failed or no buffer was to be had;
      // then only this frame is lost.
      free[target->key].push_back(target);
    }
  }

  std::shared_ptr<FastTarget> take(int width, int height) {
    const QString key = fastTargetKey(width, height);
    // Marks the size as in use until the next sweep, also when a free target is handed out again.
    used.insert(key);
    auto& list = free[key];
    if (!list.empty()) {
      auto target = list.back();
      list.pop_back();
      return target;
    }
    auto target = std::make_shared<FastTarget>();
    target->width = width;
    target->height = height;
    target->key = key;
    glGenBuffers(1, &target->pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, target->pbo);
    // One factor is widened to size_t first, so the product is not computed in int. A 1920 × 1080
    // target takes 8,294,400 bytes.
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(static_cast<size_t>(width) * height * 4), nullptr,
                 GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return target;
  }

  void releaseDoomed() {
    for (auto& target : doomed) target->release();
    doomed.clear();
  }

  void releaseAll() {
    releaseDoomed();
    for (auto& target : flight) target->release();
    flight.clear();
    for (auto& list : free) {
      for (auto& target : list) target->release();
    }
    free.clear();
  }
};

KitBackgroundFastPath::KitBackgroundFastPath(std::shared_ptr<GlDevice> device, FenceMaker fences)
    : device_(device ? std::move(device) : kitShaderDevice()),
      fences_(std::move(fences)),
      side_(std::make_shared<Side>()) {
  if (!fences_) fences_ = [] { return std::make_unique<FastGlFence>(); };
}

KitBackgroundFastPath::~KitBackgroundFastPath() {
  // With a lost device there is no context left to delete the buffers in.
  if (!device_ || device_->lost()) return;
  auto side = side_;
  device_->run([side] { side->releaseAll(); }, GlQueue::kDefaultTimeout);
}

KitBackgroundFastPath::Programs KitBackgroundFastPath::programs(const std::shared_ptr<const KitBackShader>& shader,
                                                                const std::shared_ptr<GlDevice>& device) {
  if (!shader || !device || device->lost()) return Programs::failed;
  noteBackgroundMathMode();
  FastRegistry& r = fastRegistry();
  const QString key = fastRegistryKey(*shader, device.get());
  {
    std::lock_guard lock(r.lock);
    if (auto it = r.entries.constFind(key); it != r.entries.constEnd() && it->device.lock() == device) {
      return it->state;
    }
    // Entered as pending before the lock is let go, so a second caller finds the entry and does
    // not queue the same compile again. A result of failed stays as well: the compile is not
    // retried for this device and shader.
    r.entries.insert(key, FastRegistry::Entry{device, Programs::pending});
  }
  // The queued compile holds the device weakly; if the device is gone by then, the job does not
  // run and the entry becomes failed.
  std::weak_ptr<GlDevice> weak = device;
  fastCompileQueue().async([shader, weak, key] {
    struct Job {
      bool ok = false;
      QString messages;
    };
    auto job = std::make_shared<Job>();
    const auto device = weak.lock();
    const bool ran = device && device->run([shader, job] { job->ok = kitBackPrograms(*shader, &job->messages); },
                                           KitProgram::kCompileTimeout);
    if (!ran) job->messages = QStringLiteral("GL cihazı zamanında yanıt vermedi");
    {
      FastRegistry& r = fastRegistry();
      std::lock_guard lock(r.lock);
      r.entries[key].state = job->ok ? Programs::ready : Programs::failed;
    }
    if (!job->ok) {
      logLine(QStringLiteral("[arka plan] GL hızlı yolu derlenemedi, düz yol kullanılıyor: ") + job->messages.trimmed());
    }
  });
  return Programs::pending;
}

bool KitBackgroundFastPath::waitForPrograms(const std::shared_ptr<const KitBackShader>& shader,
                                            const std::shared_ptr<GlDevice>& device) {
  // The queue is serial, so an empty synchronous job returns only after the compile queued before
  // it. The second look at the registry then finds the outcome.
  if (programs(shader, device) == Programs::pending) fastCompileQueue().sync([] {});
  return programs(shader, device) == Programs::ready;
}

std::optional<Picture> KitBackgroundFastPath::draw(const std::shared_ptr<const KitBackShader>& shader,
                                                   const KitBackDraw& draw) {
  if (!shader || !device_) return std::nullopt;
  if (device_->lost()) {
    // The old side belongs to the lost context; a fresh device starts over.
    device_ = kitShaderDevice();
    side_ = std::make_shared<Side>();
    encoded_.reset();
    if (!device_) return std::nullopt;
  }
  if (programs(shader, device_) != Programs::ready) return std::nullopt;
  const int outW = shader->hasFinish() ? draw.outWidth : draw.width;
  const int outH = shader->hasFinish() ? draw.outHeight : draw.height;
  if (!PixelBuffer::sizeAllowed(draw.width, draw.height) || !PixelBuffer::sizeAllowed(outW, outH)) {
    return std::nullopt;
  }
  const auto pixels = kitBackPixels(draw);
  if (!pixels) return std::nullopt;
  const QString drawing = fastDrawingKey(*shader, draw);
  auto side = side_;
  auto fences = fences_;
  const auto names = shader->programNames();
  const auto wait = KitProgram::drawTimeout(names);
  const bool ran = device_->run(
      [side, fences, shader, draw, pixels = *pixels, drawing, outW, outH] {
        side->releaseDoomed();
        // Collecting before the count below lets reads that have finished make room for a new one.
        side->collect();
        // With kMaxInFlight reads still pending, nothing new is drawn in this call, and an earlier
        // finished picture is returned if there is one. A slow GPU thus skips frames instead of
        // piling up work.
        if (static_cast<int>(side->flight.size()) < kMaxInFlight) {
          if (const auto texture = kitBackPasses(shader, draw, pixels)) {
            auto target = side->take(outW, outH);
            target->drawing = drawing;
            gl::RenderTarget source(*texture);
            if (source.complete() && target->pbo) {
              glBindBuffer(GL_PIXEL_PACK_BUFFER, target->pbo);
              glPixelStorei(GL_PACK_ROW_LENGTH, 0);
              glPixelStorei(GL_PACK_ALIGNMENT, 4);
              // With a pack buffer bound, the null pointer means offset 0 in that buffer, so the
              // call can return before the pixels have arrived.
              glReadPixels(0, 0, outW, outH, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
              glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
              // Made after the read is issued, so its signal covers the read as well as the
              // drawing.
              target->fence = fences();
              side->flight.push_back(target);
            } else {
              // No read was started, so the target goes straight back to the free list instead of
              // into `flight`, where collect() expects a fence.
              side->free[target->key].push_back(target);
            }
          }
          kitBackEndFrame();
        }
        // A fence that is already done hands this very frame.
        side->collect();
      },
      wait);
  if (!ran) return std::nullopt;
  if (wait == KitProgram::kCompileTimeout) KitProgram::drawnOnce(names);
  // Looked up by drawing: the first calls for a new shader or size may find nothing until a read
  // completes, and pictures of another size are not handed out in the meantime.
  const auto it = side_->finished.constFind(drawing);
  if (it == side_->finished.constEnd()) return std::nullopt;
  lastPixels_ = it->pixels;
  return it->picture;
}

// A size survives a sweep if it was taken since the previous one. After a change from 1280 × 720
// to 1920 × 1080, the first sweep may still keep both; the next finds only the larger in `used`,
// retires the free smaller targets, and the following draw job deletes them.
void KitBackgroundFastPath::sweep() {
  encoded_.reset();
  Side& s = *side_;
  for (auto it = s.free.begin(); it != s.free.end();) {
    if (s.used.contains(it.key())) {
      ++it;
      continue;
    }
    for (auto& target : *it) s.doomed.push_back(target);
    it = s.free.erase(it);
  }
  s.used.clear();
}

int KitBackgroundFastPath::inFlight() const { return static_cast<int>(side_->flight.size()); }

// Counts idle targets only; those in flight or waiting in `doomed` are left out.
int KitBackgroundFastPath::freeTargets() const {
  int n = 0;
  for (const auto& list : side_->free) n += static_cast<int>(list.size());
  return n;
}

}  // namespace pellavo
