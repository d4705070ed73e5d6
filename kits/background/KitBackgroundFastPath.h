#pragma once
// The fast path of pixel backgrounds: the plain path's GL programs drawn on
// the renderer's GL device into pooled textures and read back through a
// pixel-buffer object whose fence is polled, never waited on. Until a frame's
// fence has signalled, the last finished frame of the same drawing is handed
// out, so the renderer's thread never stalls on the GPU; the finished pixels
// land in pooled buffers the quad planner can draw as they are.
//
// Programs compile on the serial queue "pellavo.background.gl" the first time
// a shader is seen on a device; until they are ready, and for good when they
// fail, the plain path draws.

#include "kits/background/KitBackgroundDraw.h"
#include "engine/renderer/RendererServices.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

class GlDevice;
class KitBackShader;

class KitBackgroundFastPath {
 public:
  // Whether a frame's read-back has landed. Made and polled on the GL thread
  // right after the read is queued; polling never blocks.
  class Fence {
   public:
    virtual ~Fence() = default;
    virtual bool signalled() = 0;
  };
  using FenceMaker = std::function<std::unique_ptr<Fence>()>;

  // Frames submitted and not yet collected, at most.
  static constexpr int kMaxInFlight = 3;
  // Finished drawings kept (one per drawing and size); past it all are dropped.
  static constexpr int kFinishedLimit = 4;

  // `device` unset: the kit device (the renderer's GL queue when GL drives the
  // studio). `fences` unset: GL sync objects.
  explicit KitBackgroundFastPath(std::shared_ptr<GlDevice> device = nullptr, FenceMaker fences = nullptr);
  ~KitBackgroundFastPath();
  KitBackgroundFastPath(const KitBackgroundFastPath&) = delete;
  KitBackgroundFastPath& operator=(const KitBackgroundFastPath&) = delete;

  const std::shared_ptr<GlDevice>& device() const { return device_; }

  enum class Programs { ready, pending, failed };
  // The shader's programs on the device; queues their compilation the first
  // time a shader is seen there.
  static Programs programs(const std::shared_ptr<const KitBackShader>& shader, const std::shared_ptr<GlDevice>& device);
  // Queues the compilation when needed and waits for it (benches, checks;
  // never on the renderer's thread). True when ready.
  static bool waitForPrograms(const std::shared_ptr<const KitBackShader>& shader,
                              const std::shared_ptr<GlDevice>& device);

  // Submits this frame and collects every frame whose fence has signalled;
  // the newest finished drawing of the same shader and sizes (at the
  // finishing size, else the main size), none when none has finished yet or
  // the programs are not ready.
  std::optional<Picture> draw(const std::shared_ptr<const KitBackShader>& shader, const KitBackDraw& draw);

  // The frame the renderer may draw from pixels directly, until the sweep.
  void setEncoded(std::optional<KitBackgroundRuntime::Encoded> encoded) { encoded_ = std::move(encoded); }
  const std::optional<KitBackgroundRuntime::Encoded>& encoded() const { return encoded_; }
  // End of the renderer's frame: forgets the encoded frame; read-back targets
  // of sizes not used during the frame are released.
  void sweep();

  // The pixels of the last drawing handed out (an earlier frame's while a fence is pending).
  const PixelBufferRef& lastPixels() const { return lastPixels_; }
  int inFlight() const;
  int freeTargets() const;

 private:
  // The GL side, shared with the jobs: a job that overruns its time loses the
  // device, and then nobody else touches this again.
  struct Side;
  std::shared_ptr<GlDevice> device_;
  FenceMaker fences_;
  std::shared_ptr<Side> side_;
  std::optional<KitBackgroundRuntime::Encoded> encoded_;
  PixelBufferRef lastPixels_;
};

}  // namespace pellavo
