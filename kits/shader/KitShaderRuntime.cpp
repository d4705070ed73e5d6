/*
 * Compiles each unseen path once on a serial queue, while load answers false and apply returns
 * nothing until KitShader reports the path as loaded.
 */
#include "kits/shader/KitShaderRuntime.h"

#include "kits/shader/KitShader.h"
#include "platform/SerialQueue.h"
#include "engine/frames/SharedCI.h"

namespace pellavo {

KitShaderRuntime::KitShaderRuntime() : queue_(std::make_unique<SerialQueue>("kit-shader-compile")) {}

KitShaderRuntime::~KitShaderRuntime() {
  // Queued compiles still touch the pending set: let them finish first.
  queue_.reset();
}

bool KitShaderRuntime::load(const QString& path) {
  // A loaded path can still yield null, so the result is tested too.
  if (KitShader::isLoaded(path)) return KitShader::load(path) != nullptr;
  std::lock_guard guard(lock_);
  // Callers may ask again while the compile is waiting; this keeps the path from being queued
  // twice.
  if (pending_.contains(path)) return false;
  pending_.insert(path);
  queue_->async([this, path] {
    // Runs without the lock, so other callers of load do not wait for a compile.
    KitShader::load(path);
    std::lock_guard done(lock_);
    pending_.remove(path);
  });
  return false;
}

std::optional<Picture> KitShaderRuntime::apply(const QString& path, const Picture& input, const Inputs& in) {
  if (!KitShader::isLoaded(path)) return std::nullopt;
  const auto shader = KitShader::load(path);
  if (!shader) return std::nullopt;
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!renderer) return std::nullopt;
  const RectF rect(0, 0, in.width, in.height);
  return shader->apply(input, nullptr, {}, std::nullopt, rect, in.time, in.amount, in.p, in.audioLevel, *renderer);
}

void KitShaderRuntime::settle() {
  // The queue is serial, so this empty job runs only after those queued before it.
  queue_->sync([] {});
}

}  // namespace pellavo
