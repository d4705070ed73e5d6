/*
 * Draws pictures through the GL evaluator on a device that can be swapped when it is lost.
 * renderPicture() gets the current device from device() and passes it on with the queue's timeout;
 * false means that no device was left or the evaluator failed. The mutex covers the device pointer
 * and the restart count, and is released before drawing begins.
 */
#include "platform/gpu/GlQueue.h"

#include "platform/gpu/GlPictureEvaluator.h"
#include "platform/gpu/RendererChoice.h"
#include "support/LogLine.h"

namespace pellavo {

GlQueue::GlQueue(std::shared_ptr<GlDevice> device, std::chrono::milliseconds timeout)
    : device_(std::move(device)), timeout_(timeout) {}

std::shared_ptr<GlQueue> GlQueue::create(std::chrono::milliseconds timeout) {
  auto device = GlDevice::create();
  if (!device) {
    logLine(QStringLiteral("[gpu] no GL context: %1").arg(device.failure().detail));
    return nullptr;
  }
  return std::shared_ptr<GlQueue>(new GlQueue(std::move(*device), timeout));
}

std::shared_ptr<GlQueue> GlQueue::over(std::shared_ptr<GlDevice> device, std::chrono::milliseconds timeout) {
  return std::shared_ptr<GlQueue>(new GlQueue(std::move(device), timeout));
}

std::shared_ptr<GlQueue> GlQueue::chosen() {
  // The static makes the choice once, even when several threads ask first; a null result is kept
  // too.
  static const std::shared_ptr<GlQueue> queue = []() -> std::shared_ptr<GlQueue> {
    const auto forced = forcedRenderer();
    std::shared_ptr<GlQueue> probe;
    if (forced != "cpu") probe = create();
    const GlInfo* info = probe ? &probe->device_->info() : nullptr;
    const RendererKind kind = chooseRenderer(forced, info);
    logLine(QStringLiteral("[gpu] renderer: %1%2")
                .arg(kind == RendererKind::gl ? QStringLiteral("gl") : QStringLiteral("cpu"),
                     forced ? QStringLiteral(" (PELLAVO_RENDERER)") : QString()));
    return kind == RendererKind::gl ? probe : nullptr;
  }();
  return queue;
}

std::shared_ptr<GlDevice> GlQueue::device() {
  std::lock_guard lock(mutex_);
  if (device_ && !device_->lost()) return device_;
  // The lost device is dropped here; its destructor abandons a stuck thread.
  device_.reset();
  // Failed attempts count as well: with kMaxRestarts at 2, two failed creations leave the queue
  // without a device for good.
  while (restarts_ < kMaxRestarts) {
    ++restarts_;
    auto fresh = GlDevice::create();
    if (fresh) {
      device_ = std::move(*fresh);
      return device_;
    }
  }
  return nullptr;
}

int GlQueue::restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

bool GlQueue::renderPicture(const Picture& picture, PixelBuffer& target, PointF origin, WorkingSpace space) {
  // This shared copy keeps the device alive if another thread replaces it during the draw.
  auto current = device();
  if (!current) return false;
  return GlPictureEvaluator::render(*current, picture, target, origin, space, timeout_);
}

}  // namespace pellavo
