/*
 * Runs one frame request through an owned SceneRenderer. render() copies the caller's setup onto
 * the renderer's fields, draws, then gathers the picture, texts, plan and keys into one Output.
 * The renderer keeps state between calls, so the source queries read what earlier renders left in
 * it.
 */
#include "engine/compositor/SceneRendererSource.h"

#include "engine/renderer/SceneRenderer.h"

namespace pellavo {

SceneRendererSource::SceneRendererSource(const RendererServices& services, std::shared_ptr<PictureRenderer> context)
    : renderer_(std::make_unique<SceneRenderer>(services)) {
  renderer_->ownContext = std::move(context);
}
SceneRendererSource::SceneRendererSource(std::unique_ptr<SceneRenderer> renderer) : renderer_(std::move(renderer)) {}
SceneRendererSource::~SceneRendererSource() = default;

CompositorRenderer::Output SceneRendererSource::render(const StudioScene& scene, bool placeholders, int width,
                                                       int height, double time, const Setup& setup) {
  SceneRenderer& r = *renderer_;
  r.wantsPlan = setup.wantsPlan;
  r.lazyCI = setup.lazy;
  r.lowPower = setup.lowPower;
  r.trackSources = setup.trackSources;
  if (setup.trackSources) r.clearSourcesUsed();
  r.still = setup.still;
  r.playSince = setup.playSince;
  r.audio = setup.audio;
  Output out;
  // Opened before the draw and finished after it, so the scope spans the whole render call.
  const PictureTextScope texts;
  out.picture = r.render(scene, placeholders, width, height, time);
  out.texts = texts.finish(width, height);
  // The flags hold only around one render.
  r.lazyCI = false;
  r.still = false;
  r.playSince.reset();
  // Moves the plan out and leaves the renderer's empty, so one plan is not handed out twice.
  out.plan = std::exchange(r.lastPlan, std::nullopt);
  out.materialize = r.lastMaterialize;
  out.staticKey = r.staticSceneKey;
  return out;
}

QHash<QString, PixelBufferRef> SceneRendererSource::sourcesUsed() const { return renderer_->sourcesUsed; }
QHash<QString, double> SceneRendererSource::clipsShown() const { return renderer_->clipsShown; }

void SceneRendererSource::endFrame() {
  // Unlike the flags reset in render(), this one stays set until the frame ends.
  renderer_->wantsPlan = false;
  renderer_->endFrame();
}

}  // namespace pellavo
