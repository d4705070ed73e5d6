#include "kits/background/KitBackgroundStrands.h"

#include "kits/background/KitBackShader.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "studio/renderer/GlowStage.h"

#include <chrono>
#include <cmath>

namespace pellavo {

namespace {

using namespace std::chrono_literals;
// Tens of thousands of strips with three blur levels take a while on a
// software rasteriser; the caller waits for the frame anyway.
constexpr std::chrono::milliseconds kFrameTimeout = 10s;
constexpr int kUniforms = 40;
constexpr int kSpectrum = 48;

const char* const kMesh = R"(struct KitMesh {
  vec2 size; float time; float phase; float level; float onset; vec4 bands; float scale; float quality;
  vec3 base; vec3 accent; float light; vec4 p; float vertices; float instances; float spec[48];
};
struct KitPoint { vec2 pos; vec4 a; vec4 b; };
float kitMeshBand(KitMesh k, float i) { return k.spec[int(clamp(floor(i), 0.0, 47.0))]; }
float kitMeshSpec(KitMesh k, float f) {
  float x = clamp(f, 0.0, 1.0) * 47.0; int i0 = int(floor(x)); int i1 = min(i0 + 1, 47);
  return mix(k.spec[i0], k.spec[i1], fract(x));
}
vec3 kitAces(vec3 x) { return aces(x); }
float kitGrain(vec2 px, float t) { return grain(px, t); }
#define SPEC(k, f) kitMeshSpec((k), (f))
#define BAND(k, i) kitMeshBand((k), float(i))
)";

// The entries. Clip space has y up while row 0 of the targets is the
// picture's top, so the strip positions are mirrored vertically here.
const char* const kEntries = R"(uniform float glowParams0[40];
uniform float glowParams1[48];
KitMesh kitMeshBuild() {
  KitMesh k;
  k.size = vec2(glowParams0[0], glowParams0[1]); k.time = glowParams0[2]; k.phase = glowParams0[3];
  k.level = glowParams0[4]; k.onset = glowParams0[5]; k.scale = glowParams0[6]; k.quality = glowParams0[7];
  k.bands = vec4(glowParams0[8], glowParams0[9], glowParams0[10], glowParams0[11]);
  k.base = vec3(glowParams0[12], glowParams0[13], glowParams0[14]);
  k.accent = vec3(glowParams0[15], glowParams0[16], glowParams0[17]);
  k.light = dot(k.base, vec3(0.299, 0.587, 0.114)) > 0.5 ? 1.0 : 0.0;
  k.p = vec4(glowParams0[18], glowParams0[19], glowParams0[20], glowParams0[21]);
  k.vertices = glowParams0[22]; k.instances = glowParams0[23];
  for (int i = 0; i < 48; ++i) k.spec[i] = glowParams1[i];
  return k;
}
KitSet kitMeshSet() {
  KitSet s;
  for (int i = 0; i < 16; ++i) s.v[i] = glowParams0[24 + i];
  return s;
}
#ifdef GLOW_VERTEX
out vec4 kitVaryA;
out vec4 kitVaryB;
void kitMeshVertex() {
  KitPoint q = point(gl_VertexID, gl_InstanceID, kitMeshBuild()KIT_SET_ARG);
  gl_Position = vec4(q.pos.x, -q.pos.y, 0.0, 1.0);
  kitVaryA = q.a;
  kitVaryB = q.b;
}
#endif
#ifdef GLOW_FRAGMENT
in vec4 kitVaryA;
in vec4 kitVaryB;
void kitMeshFragment() { kitOut = vec4(max(light(kitVaryA, kitVaryB, kitMeshBuild()KIT_SET_ARG).rgb, 0.0), 0.0); }
#endif
#ifdef GLOW_FINAL
void kitMeshFinal() {
  vec3 o = finish(texture(glowHdr, glowUv).rgb, texture(glowBlur1, glowUv).rgb, texture(glowBlur2, glowUv).rgb,
                  texture(glowBlur3, glowUv).rgb, glowUv, gl_FragCoord.xy, kitMeshBuild()KIT_SET_ARG);
  kitOut = vec4(clamp(o, 0.0, 1.0), 1.0);
}
#endif
)";

struct StrandRun {
  std::shared_ptr<GlowStage> stage;
  std::shared_ptr<const GlowPipelines> pipelines;
  std::vector<float> uniforms, spectrum;
  int width = 0, height = 0, vertices = 0, instances = 0;
  PixelBufferRef output;
};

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
  glDisable(GL_BLEND);
  stage.bloom(*frame);
  stage.composite(*frame, final, run.uniforms, &run.spectrum);
  run.output = stage.finish(*frame);
}

}  // namespace

QString kitStrandLibrary(const QString& translated, bool takesSet) {
  QString text = kitShaderPreamble(QString::fromLatin1(kMesh), false, false);
  // The glow stage puts its own version line and prelude first.
  if (text.startsWith(QLatin1String("#version"))) text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
  text += QStringLiteral("\n#line 1\n");
  text += translated;
  text += QStringLiteral("\n#line 9000\n");
  text += takesSet ? QStringLiteral("#define KIT_SET_ARG , kitMeshSet()\n") : QStringLiteral("#define KIT_SET_ARG\n");
  text += QLatin1String(kEntries);
  return text;
}

QString kitStrandFallbackSentence() {
  return QStringLiteral("- a function is missing or has the wrong parameters. They must be exactly: ") +
         KitMeshShader::pointSignature() + QStringLiteral(" · ") + KitMeshShader::lightSignature() +
         QStringLiteral(" · ") + KitMeshShader::finishSignature() +
         QStringLiteral(" (add `, KitSet s` at the end of all three to read settings)");
}

std::variant<std::shared_ptr<const GlowPipelines>, QString> compileKitStrands(const QString& translated,
                                                                               bool takesSet) {
  auto built = GlowStage::makePipelines(kitShaderDevice(), kitStrandLibrary(translated, takesSet),
                                        QStringLiteral("kitMeshVertex"), QStringLiteral("kitMeshFragment"),
                                        QStringLiteral("kitMeshFinal"));
  if (!built) {
    if (built.failure().code == QLatin1String("GlowStage")) {
      return QStringLiteral("- the shader cannot be compiled: no GL device");
    }
    return mapKitCompilerErrors(built.failure().detail, kitStrandFallbackSentence());
  }
  return std::make_shared<const GlowPipelines>(std::move(built).value());
}

std::optional<Picture> drawKitStrands(const KitBackgroundItem& item, const KitBackgroundPlayer::Request& r,
                                      const KitBackgroundPlayer::Clock& clock, std::shared_ptr<GlowStage>& stage) {
  if (!item.mesh || !item.mesh->pipelines()) return std::nullopt;
  const double resolution = item.resolution.value_or(1080.0);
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
  run->spectrum.resize(kSpectrum, 0.f);

  if (!stage->device()->run([run] { drawRun(*run); }, kFrameTimeout) || !run->output) return std::nullopt;
  Picture drawing = Picture::fromBuffer(run->output);
  if (width != outW || height != outH) {
    drawing = drawing.transformed(
        AffineTransform::scale(static_cast<double>(outW) / width, static_cast<double>(outH) / height));
  }
  const RectF at = r.rect;
  const Picture ground = Picture::color({r.base.r, r.base.g, r.base.b, 1}).cropped(at);
  return drawing.translated(at.minX(), at.minY()).cropped(at).compositedOver(ground);
}

}  // namespace pellavo
