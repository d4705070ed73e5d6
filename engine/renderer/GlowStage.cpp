/*
 * Draws glowing pictures on the GL thread and hands them back as pixel buffers. makePipelines
 * compiles a caller's shader source ahead of time, so that errors are known before a frame is
 * drawn. A frame then goes through begin, clearPass, the caller's own drawing, bloom, composite
 * and finish, in that order: light is added up in a half-float texture, blurred at three smaller
 * sizes, mixed by the final program and read back. The textures are kept by size in the stage and
 * shared by frames of that size, while the compiled programs live in the device's thread state,
 * shared between stages.
 */
#include "engine/renderer/GlowStage.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "support/HexDigest.h"

#include <EGL/egl.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

using namespace std::chrono_literals;
// Compiles take a few hundred milliseconds on a software rasteriser.
constexpr std::chrono::milliseconds kCompileTimeout = 20s;

struct StageState {
  gl::ProgramCache programs;
};
// Only the address matters, as the key for this state among the thread's others; the value is not
// read.
const char kStateKey = 0;

StageState& stageState() {
  return GlDevice::threadState<StageState>(&kStateKey, [] { return std::make_shared<StageState>(); });
}

// Put in front of the caller's source in each stage built by stageText. fullscreenVertex makes one
// triangle larger than the screen: vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3), so no
// diagonal seam crosses the picture. grain stays within half a unit of zero and moves with t. The
// inputs at the end exist only where GLOW_FINAL is defined, and composite binds the samplers by
// these names.
const char* const kPrelude = R"(struct FOut { vec4 position; vec2 uv; };
FOut fullscreenVertex(int v) {
  vec2 p = vec2(float((v << 1) & 2), float(v & 2));
  FOut o;
  o.position = vec4(2.0 * p - 1.0, 0.0, 1.0);
  o.uv = p;
  return o;
}
vec3 aces(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }
float grain(vec2 px, float t) {
  return fract(sin(dot(floor(px) + fract(t * 13.0) * 97.0, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
}
#ifdef GLOW_FINAL
in vec2 glowUv;
uniform sampler2D glowHdr;
uniform sampler2D glowBlur1;
uniform sampler2D glowBlur2;
uniform sampler2D glowBlur3;
#endif
)";

// Built without the prelude, so it carries its own copy of fullscreenVertex. Its glowUv output
// must match the prelude's input by name and type, or the final program does not link.
const char* const kFinalVertex = R"(#version 430 core
#define GLOW_FINAL_VERTEX 1
struct FOut { vec4 position; vec2 uv; };
FOut fullscreenVertex(int v) {
  vec2 p = vec2(float((v << 1) & 2), float(v & 2));
  FOut o;
  o.position = vec4(2.0 * p - 1.0, 0.0, 1.0);
  o.uv = p;
  return o;
}
out vec2 glowUv;
void main() {
  FOut o = fullscreenVertex(gl_VertexID);
  gl_Position = o.position;
  glowUv = o.uv;
}
)";

// One direction of a separable Gaussian. Each linear read between two texels
// takes both at their combined weight, so a radius of r costs r reads, not
// 2r; offsets and weights come worked out, and the sampler clamps reads to
// the edge.
constexpr int kMaxPairs = 192;
// The array sizes must stay equal to kMaxPairs, which caps what blur uploads. uv is worked out
// from the source's size, so source and target have to be equally large.
const char* const kBlurFragment = R"(#version 430 core
uniform sampler2D glowSrc;
uniform vec2 glowDir;
uniform float glowCentre;
uniform int glowPairs;
uniform float glowOffset[192];
uniform float glowWeight[192];
out vec4 glowOut;
void main() {
  vec2 texel = glowDir / vec2(textureSize(glowSrc, 0));
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(glowSrc, 0));
  vec4 sum = glowCentre * texture(glowSrc, uv);
  for (int j = 0; j < glowPairs; ++j) {
    vec2 d = texel * glowOffset[j];
    sum += glowWeight[j] * (texture(glowSrc, uv + d) + texture(glowSrc, uv - d));
  }
  glowOut = sum;
}
)";

// GLSL wants the version line first, and the define must come before the prelude, which tests it.
// The source therefore brings neither a version line nor a main of its own; entry names a function
// that takes no arguments.
std::string stageText(const char* define, const QString& source, const QString& entry) {
  QString text = QStringLiteral("#version 430 core\n#define ") + QLatin1String(define) + QStringLiteral(" 1\n");
  text += QLatin1String(kPrelude);
  text += source;
  text += QStringLiteral("\nvoid main() { ") + entry + QStringLiteral("(); }\n");
  return text.toStdString();
}

void blit(gl::Texture& from, gl::Texture& to) {
  // A framebuffer made on first use is bound to both points: make both first.
  const GLuint read = from.framebuffer();
  const GLuint draw = to.framebuffer();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
  // With linear filtering, halving an even size reads each new pixel at the corner shared by four
  // old ones, which averages them.
  glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to.width(), to.height(), GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

}  // namespace

// Must run on the GL thread, since the programs are kept in that thread's state. The name carries
// a hash of the shader texts, so different sources do not share an entry; 0 means there is no
// program.
GLuint GlowPipelines::drawProgram() const {
  return stageState().programs.get(name + ":draw", drawFragment.c_str(), drawVertex.c_str());
}

GLuint GlowPipelines::finalProgram() const {
  return stageState().programs.get(name + ":final", finalFragment.c_str(), finalVertex.c_str());
}

const char* GlowStage::prelude() { return kPrelude; }

// Makes no GL objects yet, so it needs no current context: the sampler and the textures come with
// the first begin.
std::unique_ptr<GlowStage> GlowStage::create(std::array<float, 3> sigmas, std::shared_ptr<GlDevice> device) {
  if (!device || device->lost()) return nullptr;
  return std::unique_ptr<GlowStage>(new GlowStage(sigmas, std::move(device)));
}

GlowStage::GlowStage(std::array<float, 3> sigmas, std::shared_ptr<GlDevice> device)
    : sigmas_(sigmas), device_(std::move(device)) {}

GlowStage::~GlowStage() {
  // GL names belong to the device's thread: they are let go there.
  auto held = std::make_shared<QHash<QString, std::shared_ptr<Targets>>>(std::move(targets_));
  const GLuint sampler = sampler_;
  if (held->isEmpty() && !sampler) return;
  // The last holder may be a job on the GL thread itself, which cannot wait for
  // another job: there the names go at once.
  if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
    held->clear();
    if (sampler) glDeleteSamplers(1, &sampler);
    return;
  }
  // The job holds the textures and the sampler's name itself and does not touch the stage, which
  // is gone once the destructor returns.
  device_->run(
      [held, sampler] {
        held->clear();
        if (sampler) glDeleteSamplers(1, &sampler);
      },
      GlQueue::kDefaultTimeout);
}

// Sigmas are given for a picture 1080 lines high, so the glow keeps its proportion at other sizes:
// 8 becomes 4 at 540 lines, unless kMinSigma is larger.
float GlowStage::scaledSigma(float sigma, int height) {
  const float k = static_cast<float>(height) / 1080.f;
  const float s = sigma * k;
  return s > kMinSigma ? s : kMinSigma;
}

// The pointer belongs to targets_ and lasts until the map is cleared, which a call for a new size
// may do. Finish a frame before beginning one of another size.
GlowStage::Targets* GlowStage::targets(int width, int height) {
  const QString key = QStringLiteral("%1x%2").arg(width).arg(height);
  if (auto it = targets_.constFind(key); it != targets_.constEnd()) return it->get();
  auto t = std::make_shared<Targets>();
  const int w = width < 2 ? 1 : width, h = height < 2 ? 1 : height;
  // Half floats let added light go past 1 without being cut off; only the finished picture is
  // stored in eight bits.
  t->hdr = gl::Texture(w, h, GL_RGBA16F);
  const auto level = [&](int d) { return gl::Texture(levelSide(width, d), levelSide(height, d), GL_RGBA16F); };
  // Each level needs three textures: the unblurred picture, which also feeds the next level, the
  // result of the horizontal pass, and the finished blur.
  t->half = level(2);
  t->halfBlur = level(2);
  t->halfPass = level(2);
  t->quarter = level(4);
  t->quarterBlur = level(4);
  t->quarterPass = level(4);
  t->eighth = level(8);
  t->eighthBlur = level(8);
  t->eighthPass = level(8);
  t->out = gl::Texture(w, h, GL_RGBA8);
  for (const gl::Texture* texture : {&t->hdr, &t->half, &t->halfBlur, &t->halfPass, &t->quarter, &t->quarterBlur,
                                     &t->quarterPass, &t->eighth, &t->eighthBlur, &t->eighthPass, &t->out}) {
    // A set with a failed texture is not stored, so the next call for this size tries again.
    if (!*texture) return nullptr;
  }
  // blur counts sigma in texels of the texture it is given, so the same sigma spreads wider on a
  // coarser level.
  for (int i = 0; i < 3; ++i) t->sigmas[i] = scaledSigma(sigmas_[i], height);
  if (targets_.size() > kSizeLimit - 1) targets_.clear();
  targets_.insert(key, t);
  return t.get();
}

// Needs a current GL context. Nothing comes back for a side under kMinSide or when the textures
// could not be made, and the frame must then be skipped.
std::optional<GlowStage::Frame> GlowStage::begin(int width, int height) {
  if (width < kMinSide || height < kMinSide) return std::nullopt;
  Targets* t = targets(width, height);
  if (!t) return std::nullopt;
  if (!sampler_) {
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return Frame{t, width, height};
}

// On success the HDR framebuffer stays bound with blending on, ready for the caller's draws. On
// failure it is unbound, and nothing should be drawn.
bool GlowStage::clearPass(const Frame& frame) {
  gl::Texture& hdr = frame.t->hdr;
  glBindFramebuffer(GL_FRAMEBUFFER, hdr.framebuffer());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  glViewport(0, 0, hdr.width(), hdr.height());
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Source and target are simply added, whatever the alpha, so draw order does not matter: 0.7
  // over 0.6 gives 1.3.
  glBlendFunc(GL_ONE, GL_ONE);
  return true;
}

void GlowStage::blur(gl::Texture& from, gl::Texture& pass, gl::Texture& to, float sigma) {
  const GLuint program = stageState().programs.get("glow:blur", kBlurFragment);
  if (!program) return;
  glUseProgram(program);
  // Beyond three sigmas a Gaussian adds next to nothing. Sigma 4 gives radius 12 and 6 pairs,
  // which cover texels 1 to 12 on each side; the cap of 192 pairs is reached at radius 383.
  const int radius = std::max(static_cast<int>(std::ceil(3 * sigma)), 1);
  const int pairs = std::min((radius + 1) / 2, kMaxPairs);
  std::vector<float> offsets(static_cast<size_t>(pairs)), weights(static_cast<size_t>(pairs));
  const double k = -0.5 / (static_cast<double>(sigma) * sigma);
  // Starts at 1 for the centre texel, whose weight is exp(0); each pair counts twice, once for
  // each side.
  double total = 1;
  for (int j = 0; j < pairs; ++j) {
    const double i1 = 2 * j + 1, i2 = i1 + 1;
    const double w1 = std::exp(k * i1 * i1), w2 = std::exp(k * i2 * i2);
    // The read sits between the two texels, nearer the heavier one, so that linear filtering mixes
    // them in the right ratio. For sigma 1 the weights of texels 1 and 2 are 0.607 and 0.135,
    // which puts the read at 1.18 with weight 0.742.
    offsets[static_cast<size_t>(j)] = static_cast<float>((i1 * w1 + i2 * w2) / (w1 + w2));
    weights[static_cast<size_t>(j)] = static_cast<float>(w1 + w2);
    total += 2 * (w1 + w2);
  }
  // Dividing by the total makes all weights, centre included, add up to 1, so the blur neither
  // brightens nor darkens, even with its tails cut off.
  for (float& w : weights) w = static_cast<float>(w / total);
  glUniform1f(glGetUniformLocation(program, "glowCentre"), static_cast<float>(1 / total));
  glUniform1i(glGetUniformLocation(program, "glowPairs"), pairs);
  glUniform1fv(glGetUniformLocation(program, "glowOffset[0]"), pairs, offsets.data());
  glUniform1fv(glGetUniformLocation(program, "glowWeight[0]"), pairs, weights.data());
  glUniform1i(glGetUniformLocation(program, "glowSrc"), 0);
  glActiveTexture(GL_TEXTURE0);
  // The paired reads depend on this sampler's linear filter. While bound, it overrides the
  // texture's own settings.
  glBindSampler(0, sampler_);
  const auto direction = [&](gl::Texture& src, gl::Texture& dst, float dx, float dy) {
    glBindTexture(GL_TEXTURE_2D, src.id());
    glUniform2f(glGetUniformLocation(program, "glowDir"), dx, dy);
    gl::RenderTarget bound(dst);
    if (bound.complete()) gl::drawWhole(program);
  };
  // Horizontal first, then vertical. The texture between them is needed because a texture cannot
  // be read while it is being drawn to.
  direction(from, pass, 1, 0);
  direction(pass, to, 0, 1);
  glBindSampler(0, 0);
}

void GlowStage::bloom(const Frame& frame) {
  Targets& t = *frame.t;
  // clearPass left additive blending on; with it the blurs would add to what the last frame left
  // in these textures.
  glDisable(GL_BLEND);
  blit(t.hdr, t.half);
  blur(t.half, t.halfPass, t.halfBlur, t.sigmas[0]);
  // The next level starts from the unblurred half, not from halfBlur, so the blurs do not pile up.
  blit(t.half, t.quarter);
  blur(t.quarter, t.quarterPass, t.quarterBlur, t.sigmas[1]);
  blit(t.quarter, t.eighth);
  blur(t.eighth, t.eighthPass, t.eighthBlur, t.sigmas[2]);
}

void GlowStage::composite(const Frame& frame, GLuint program, const std::vector<float>& params,
                          const std::vector<float>* more) {
  Targets& t = *frame.t;
  if (!program) return;
  glDisable(GL_BLEND);
  glUseProgram(program);
  const gl::Texture* inputs[4] = {&t.hdr, &t.halfBlur, &t.quarterBlur, &t.eighthBlur};
  const char* names[4] = {"glowHdr", "glowBlur1", "glowBlur2", "glowBlur3"};
  // The unit order here is free, but the names must match the prelude's samplers. A sampler the
  // final program does not use has location -1, and GL ignores setting it.
  for (int i = 0; i < 4; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    glBindTexture(GL_TEXTURE_2D, inputs[i]->id());
    glBindSampler(static_cast<GLuint>(i), sampler_);
    glUniform1i(glGetUniformLocation(program, names[i]), i);
  }
  glUniform1fv(glGetUniformLocation(program, "glowParams0[0]"), static_cast<GLsizei>(params.size()), params.data());
  if (more) {
    glUniform1fv(glGetUniformLocation(program, "glowParams1[0]"), static_cast<GLsizei>(more->size()), more->data());
  }
  {
    gl::RenderTarget bound(t.out);
    if (bound.complete()) glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // A sampler left bound would go on overriding the settings of whatever texture is read from that
  // unit next.
  for (int i = 0; i < 4; ++i) glBindSampler(static_cast<GLuint>(i), 0);
  glActiveTexture(GL_TEXTURE0);
}

PixelBufferRef GlowStage::finish(const Frame& frame) {
  gl::Texture& out = frame.t->out;
  std::vector<uint8_t> rows;
  if (!gl::readBackRows(out, rows)) return nullptr;
  ColorTags tags = ColorTags::defaultsFor(PixelFormat::bgra);
  tags.transfer = ColorTransfer::srgb;
  // A fresh buffer: the picture may outlive the frame while the clock stands.
  auto buffer = PixelBuffer::make(out.width(), out.height(), PixelFormat::bgra, tags);
  if (!buffer) return nullptr;
  const size_t rowBytes = static_cast<size_t>(out.width()) * 4;
  // Copied row by row because the buffer's rows may be longer than the picture's, while the bytes
  // read back are packed tight: 1920 pixels make 7680 bytes.
  for (int y = 0; y < out.height(); ++y) std::memcpy(buffer->row(y), rows.data() + y * rowBytes, rowBytes);
  return buffer;
}

Result<GlowPipelines> GlowStage::makePipelines(const std::shared_ptr<GlDevice>& device, const QString& source,
                                               const QString& vertexName, const QString& fragmentName,
                                               const QString& finalName) {
  if (!device || device->lost()) {
    return makeFailure(QStringLiteral("There is no GL device to draw glowing pictures on."),
                       QStringLiteral("GlowStage"), QStringLiteral("no GL device"), 1);
  }
  GlowPipelines p;
  p.drawVertex = stageText("GLOW_VERTEX", source, vertexName);
  p.drawFragment = stageText("GLOW_FRAGMENT", source, fragmentName);
  p.finalVertex = kFinalVertex;
  p.finalFragment = stageText("GLOW_FINAL", source, finalName);
  // The same source gives the same name and so shares its compiled programs. The final vertex text
  // is left out of the hash because it is the same for every pipeline.
  p.name = ("glow:" + hexDigest(sha256(QByteArray::fromStdString(p.drawVertex + p.drawFragment + p.finalFragment))))
               .toStdString();
  // Shared by the caller and the GL job, so that it outlives this call if run gives up waiting
  // while the job still holds it.
  struct Job {
    GlowPipelines p;
    QString log;
    bool ok = false;
  };
  auto job = std::make_shared<Job>();
  job->p = p;
  const bool ran = device->run(
      [job] {
        auto& programs = stageState().programs;
        const bool draw = job->p.drawProgram() != 0;
        // The final program is tried only once the draw program compiles, so the log is that of
        // the first one to fail.
        const bool final = draw && job->p.finalProgram() != 0;
        job->ok = draw && final;
        if (!draw) job->log = programs.messages(job->p.name + ":draw");
        else if (!final) job->log = programs.messages(job->p.name + ":final");
      },
      kCompileTimeout);
  if (!ran) {
    return makeFailure(QStringLiteral("There is no GL device to draw glowing pictures on."),
                       QStringLiteral("GlowStage"), QStringLiteral("the GL device did not answer"), 1);
  }
  if (!job->ok) {
    return makeFailure(QStringLiteral("The glowing drawing does not compile."), QStringLiteral("glsl"),
                       job->log.isEmpty() ? QStringLiteral("error") : job->log);
  }
  // Holds shader texts and a name, not GL names, so it can be copied and kept on any thread.
  return p;
}

}  // namespace pellavo
