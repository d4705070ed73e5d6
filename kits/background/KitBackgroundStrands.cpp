/*
 * Draws one frame of a strand background. The caller's thread packs item, request and clock into
 * flat float arrays, hands them to the kit device as one job and waits; the job draws the strips,
 * blooms them and leaves a pixel buffer, which is then scaled to the rectangle and laid over the
 * ground colour. The slot numbers are a contract with the shader text in KitMeshShader.cpp, so
 * both sides have to change together.
 */
#include "kits/background/KitBackgroundStrands.h"

#include "kits/background/KitBackShader.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "engine/renderer/GlowStage.h"

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

using namespace std::chrono_literals;
// Tens of thousands of strips with three blur levels take a while on a
// software rasteriser; the caller waits for the frame anyway.
constexpr std::chrono::milliseconds kFrameTimeout = 10s;
// Equal to the lengths of glowParams0 and glowParams1 in the shader: 24 fixed slots plus 16
// settings make 40.
constexpr int kUniforms = 40;
constexpr int kSpectrum = 48;

// Owns or shares all that the job reads, so the job never looks back at the caller's item or
// request. An empty output means that no frame was made.
struct StrandRun {
  std::shared_ptr<GlowStage> stage;
  std::shared_ptr<const GlowPipelines> pipelines;
  std::vector<float> uniforms, spectrum;
  int width = 0, height = 0, vertices = 0, instances = 0;
  PixelBufferRef output;
};

// Runs as the device's job, since it makes GL calls directly. Each early return leaves the output
// empty, which the caller turns into no picture.
void drawRun(StrandRun& run) {
  GlowStage& stage = *run.stage;
  const auto frame = stage.begin(run.width, run.height);
  if (!frame) return;
  const GLuint draw = run.pipelines->drawProgram();
  const GLuint final = run.pipelines->finalProgram();
  if (!draw || !final || !stage.clearPass(*frame)) return;
  glUseProgram(draw);
  glUniform1fv(glGetUniformLocation(draw, "glowParams0[0]"), kUniforms, run.uniforms.data());
  glUniform1fv(glGetUniformLocation(draw, "glowParams1[0]"), kSpectrum, run.spectrum.data());
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, run.vertices, run.instances);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Blending is context state: left on, it would still be in force when the bloom passes start.
  glDisable(GL_BLEND);
  stage.bloom(*frame);
  stage.composite(*frame, final, run.uniforms, &run.spectrum);
  run.output = stage.finish(*frame);
}

}  // namespace

std::optional<Picture> drawKitStrands(const KitBackgroundItem& item, const KitBackgroundRequest& r,
                                      const KitBackgroundClock& clock, std::shared_ptr<GlowStage>& stage) {
  if (!item.mesh || !item.mesh->pipelines()) return std::nullopt;
  const double resolution = item.resolution.value_or(1080.0);
  // The drawing may shrink but never grows: at a resolution of 1080 a 3840 × 2160 rectangle is
  // drawn at 0.5, as 1920 × 1080, while a 720 high one stays at 1.
  const double scale = std::min(resolution / r.rect.height(), 1.0);
  const int outW = static_cast<int>(std::ceil(r.rect.width()));
  const int outH = static_cast<int>(std::ceil(r.rect.height()));
  const int width = static_cast<int>(std::ceil(scale * r.rect.width()));
  const int height = static_cast<int>(std::ceil(scale * r.rect.height()));
  if (width < GlowStage::kMinSide || height < GlowStage::kMinSide) return std::nullopt;
  if (!stage) {
    stage = GlowStage::create(item.meshSpec.bloom, kitShaderDevice());
    if (!stage) return std::nullopt;
  }
  const double pixelScale = r.scaleByHeight ? r.rect.height() / 1080 : r.fixedScale;

  auto run = std::make_shared<StrandRun>();
  run->stage = stage;
  run->pipelines = item.mesh->pipelines();
  run->width = width;
  run->height = height;
  run->vertices = item.meshSpec.vertices;
  run->instances = item.meshSpec.instances;
  std::vector<float>& u = run->uniforms;
  u.assign(kUniforms, 0.f);
  u[0] = static_cast<float>(width);
  u[1] = static_cast<float>(height);
  u[2] = static_cast<float>(clock.time);
  u[3] = static_cast<float>(clock.phase);
  u[4] = r.level;
  u[5] = r.onset;
  // Output pixel scale carried down to the drawn size: for the 2160 high rectangle above, 0.5 × 2
  // = 1.
  u[6] = static_cast<float>(scale * pixelScale);
  u[7] = r.lowPower ? 0.f : 1.f;
  for (int i = 0; i < 4; ++i) u[8 + i] = r.bands[i];
  u[12] = static_cast<float>(r.base.r);
  u[13] = static_cast<float>(r.base.g);
  u[14] = static_cast<float>(r.base.b);
  u[15] = static_cast<float>(r.accent.r);
  u[16] = static_cast<float>(r.accent.g);
  u[17] = static_cast<float>(r.accent.b);
  for (int i = 0; i < 4; ++i) u[18 + i] = item.p[i];
  u[22] = static_cast<float>(item.meshSpec.vertices);
  u[23] = static_cast<float>(item.meshSpec.instances);
  for (size_t i = 0; i < 16 && i < r.settings.size(); ++i) u[24 + i] = r.settings[i];
  run->spectrum = r.spectrum;
  // The upload reads exactly 48 floats from this pointer, so a shorter spectrum is filled with
  // zeros and a longer one cut.
  run->spectrum.resize(kSpectrum, 0.f);

  // The job holds its own reference to the run, so the data outlives this function if the wait
  // ends first.
  if (!stage->device()->run([run] { drawRun(*run); }, kFrameTimeout) || !run->output) return std::nullopt;
  Picture drawing = Picture::fromBuffer(run->output);
  if (width != outW || height != outH) {
    drawing = drawing.transformed(
        AffineTransform::scale(static_cast<double>(outW) / width, static_cast<double>(outH) / height));
  }
  const RectF at = r.rect;
  const Picture ground = Picture::color({r.base.r, r.base.g, r.base.b, 1}).cropped(at);
  // Sizes were rounded up, so a width of 100.5 is drawn as 101; the crop takes the excess off
  // again.
  return drawing.translated(at.minX(), at.minY()).cropped(at).compositedOver(ground);
}

}  // namespace pellavo
