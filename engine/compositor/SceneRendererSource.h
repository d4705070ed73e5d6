#pragma once
// The engine's renderer over the studio's SceneRenderer.

#include "engine/compositor/CompositorParts.h"

#include <memory>

namespace pellavo {

class PictureRenderer;
class SceneRenderer;
struct RendererServices;

class SceneRendererSource final : public CompositorRenderer {
 public:
  // A renderer drawing with `services`; `context` draws its baked pieces and deferred pictures; none: the shared one.
  explicit SceneRendererSource(const RendererServices& services, std::shared_ptr<PictureRenderer> context = nullptr);
  explicit SceneRendererSource(std::unique_ptr<SceneRenderer> renderer);
  ~SceneRendererSource() override;

  Output render(const StudioScene& scene, bool placeholders, int width, int height, double time,
                const Setup& setup) override;
  QHash<QString, PixelBufferRef> sourcesUsed() const override;
  QHash<QString, double> clipsShown() const override;
  void endFrame() override;

  SceneRenderer& renderer() { return *renderer_; }

 private:
  std::unique_ptr<SceneRenderer> renderer_;
};

}  // namespace pellavo
