/*
 * Hands out one shared device: the chosen queue is looked up on each call, while the fallback
 * queue is tried once, so a failure is logged once and stays null.
 */
#include "kits/shader/KitShaderDevice.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlQueue.h"
#include "support/LogLine.h"

namespace pellavo {

std::shared_ptr<GlDevice> kitShaderDevice() {
  if (auto chosen = GlQueue::chosen()) return chosen->device();
  static const std::shared_ptr<GlQueue> own = [] {
    auto queue = GlQueue::create();
    if (!queue) logLine(QStringLiteral("[kit-shader] no GL device; kit shaders are not drawn"));
    return queue;
  }();
  return own ? own->device() : nullptr;
}

}  // namespace pellavo
