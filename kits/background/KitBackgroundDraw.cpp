#include "kits/background/KitBackgroundDraw.h"

#include "kits/background/KitBackShader.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/frames/SharedCI.h"
#include "support/HexDigest.h"

#include <chrono>
#include <cstring>

namespace pellavo {

namespace {

using namespace std::chrono_literals;
// Compiles take a few hundred milliseconds on a software rasteriser.
constexpr std::chrono::milliseconds kCompileTimeout = 20s;

struct DeviceState {
  gl::ProgramCache programs;
  gl::UploadCache uploads;
  gl::TexturePool targets;
  GLuint linear = 0;
  gl::Texture clear;
  gl::Texture spectrum;
  ~DeviceState() {
    if (linear) glDeleteSamplers(1, &linear);
  }
};
const char kStateKey = 0;

DeviceState& deviceState() {
  return GlDevice::threadState<DeviceState>(&kStateKey, [] { return std::make_shared<DeviceState>(); });
}

std::string programName(const QString& fragment) {
  return ("bg:" + hexDigest(sha256(fragment.toUtf8()))).toStdString();
}

struct Run {
  std::shared_ptr<const KitBackShader> shader;
  KitBackDraw draw;
  PixelBufferRef glyphs, soft, img1, img2;
  PixelBufferRef output;
  bool ok = false;
};

void prepare(DeviceState& state) {
  if (!state.linear) {
    glGenSamplers(1, &state.linear);
    glSamplerParameteri(state.linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  if (!state.clear) {
    state.clear = gl::Texture(2, 2, GL_RGBA8);
    const uint8_t zeros[16] = {};
    glBindTexture(GL_TEXTURE_2D, state.clear.id());
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
  }
  if (!state.spectrum) state.spectrum = gl::Texture(48, 1, GL_R32F);
}

// One pass into `target`; `src` is the main picture for the finishing pass.
bool drawPass(Run& run, DeviceState& state, GLuint program, gl::Texture& target, const gl::Texture* src,
              float width, float height) {
  const KitBackDraw& d = run.draw;
  std::vector<std::shared_ptr<gl::Texture>> held;
  int unit = 0;
  auto bindTexture = [&](const char* uniform, GLuint texture) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(static_cast<GLuint>(unit), state.linear);
    glUniform1i(glGetUniformLocation(program, uniform), unit);
    ++unit;
  };
  auto bindBuffer = [&](const char* uniform, const PixelBufferRef& buffer) -> bool {
    if (!buffer) {
      bindTexture(uniform, state.clear.id());
      return true;
    }
    glActiveTexture(GL_TEXTURE0 + unit);
    auto texture = state.uploads.plane(*buffer, 0);
    if (!texture) return false;
    held.push_back(texture);
    bindTexture(uniform, texture->id());
    return true;
  };
  glUseProgram(program);
  bindTexture("kitBack.spec", state.spectrum.id());
  if (!bindBuffer("kitBack.glyphs", run.glyphs) || !bindBuffer("kitBack.glyphsSoft", run.soft) ||
      !bindBuffer("kitBack.img1", run.img1) || !bindBuffer("kitBack.img2", run.img2)) {
    return false;
  }
  if (src) bindTexture("kitSrc", src->id());
  glUniform2f(glGetUniformLocation(program, "kitSize"), width, height);
  glUniform2f(glGetUniformLocation(program, "kitOffset"), 0, 0);
  glUniform1f(glGetUniformLocation(program, "kitTime"), d.time);
  glUniform4fv(glGetUniformLocation(program, "kitP"), 1, d.p.data());
  glUniform3f(glGetUniformLocation(program, "kitBack.base"), d.base[0], d.base[1], d.base[2]);
  glUniform3f(glGetUniformLocation(program, "kitBack.accent"), d.accent[0], d.accent[1], d.accent[2]);
  glUniform1f(glGetUniformLocation(program, "kitBack.light"), d.base[3]);
  glUniform1f(glGetUniformLocation(program, "kitBack.level"), d.audio[0]);
  glUniform1f(glGetUniformLocation(program, "kitBack.onset"), d.audio[1]);
  glUniform1f(glGetUniformLocation(program, "kitBack.phase"), d.audio[2]);
  glUniform4fv(glGetUniformLocation(program, "kitBack.bands"), 1, d.bands.data());
  glUniform1f(glGetUniformLocation(program, "kitBack.scale"), d.misc[0]);
  glUniform1f(glGetUniformLocation(program, "kitBack.quality"), d.misc[1]);
  glUniform2f(glGetUniformLocation(program, "kitBack.cell"), d.grid[0], d.grid[1]);
  glUniform1f(glGetUniformLocation(program, "kitBack.glyphCount"), d.grid[2]);
  glUniform1f(glGetUniformLocation(program, "kitBack.glyphCols"), d.grid[3]);
  glUniform2f(glGetUniformLocation(program, "kitBack.img1Size"), d.imgs[0], d.imgs[1]);
  glUniform2f(glGetUniformLocation(program, "kitBack.img2Size"), d.imgs[2], d.imgs[3]);
  if (run.shader->takesSet()) glUniform1fv(glGetUniformLocation(program, "kitSet.v[0]"), 16, d.set.data());
  bool complete = false;
  {
    gl::RenderTarget bound(target);
    complete = bound.complete();
    if (complete) {
      glDisable(GL_BLEND);
      gl::drawWhole(program);
    }
  }
  // The device may be the studio's: leave its units as the picture passes expect them.
  for (int k = 0; k < unit; ++k) glBindSampler(static_cast<GLuint>(k), 0);
  glActiveTexture(GL_TEXTURE0);
  return complete;
}

std::shared_ptr<gl::Texture> passes(Run& run) {
  auto& state = deviceState();
  const KitBackShader& shader = *run.shader;
  const std::string mainName = programName(shader.mainGlsl());
  const GLuint main = state.programs.get(mainName, shader.mainGlsl().toUtf8().constData());
  if (!main) return nullptr;
  prepare(state);
  glBindTexture(GL_TEXTURE_2D, state.spectrum.id());
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 48, 1, GL_RED, GL_FLOAT, run.draw.spectrum.data());
  const KitBackDraw& d = run.draw;
  auto first = state.targets.take(d.width, d.height, GL_RGBA8);
  if (!first || !drawPass(run, state, main, *first, nullptr, static_cast<float>(d.width),
                          static_cast<float>(d.height))) {
    return nullptr;
  }
  std::shared_ptr<gl::Texture> last = first;
  if (shader.hasFinish()) {
    const std::string finishName = programName(shader.finishGlsl());
    const GLuint finish = state.programs.get(finishName, shader.finishGlsl().toUtf8().constData());
    if (!finish) return nullptr;
    auto second = state.targets.take(d.outWidth, d.outHeight, GL_RGBA8);
    if (!second || !drawPass(run, state, finish, *second, first.get(), static_cast<float>(d.outWidth),
                             static_cast<float>(d.outHeight))) {
      return nullptr;
    }
    last = second;
  }
  return last;
}

void drawRun(Run& run) {
  auto& state = deviceState();
  const auto last = passes(run);
  if (!last) return;
  std::vector<uint8_t> rows;
  if (!gl::readBackRows(*last, rows)) return;
  const size_t rowBytes = static_cast<size_t>(last->width()) * 4;
  for (int y = 0; y < last->height(); ++y) std::memcpy(run.output->row(y), rows.data() + y * rowBytes, rowBytes);
  run.output->setOpaque(false);
  state.uploads.endFrame();
  state.targets.endFrame();
  run.ok = true;
}

PixelBufferRef pixelsOf(const std::shared_ptr<const Picture>& picture, const PictureRenderer& renderer) {
  if (!picture) return nullptr;
  if (auto buffer = picture->buffer(); buffer && buffer->format() == PixelFormat::bgra) return buffer;
  const RectF e = picture->extent();
  if (!e.isFinite() || e.isEmpty()) return nullptr;
  return renderer.renderBuffer(*picture, e);
}

}  // namespace

std::optional<QString> buildBackgroundProgram(const QString& fragment) {
  const auto device = kitShaderDevice();
  if (!device) return std::nullopt;
  struct Job {
    std::string name, fragment;
    QString messages;
    bool ok = false;
  };
  auto job = std::make_shared<Job>();
  job->name = programName(fragment);
  job->fragment = fragment.toStdString();
  const bool ran = device->run(
      [job] {
        auto& programs = deviceState().programs;
        job->ok = programs.get(job->name, job->fragment.c_str()) != 0;
        if (!job->ok) job->messages = programs.messages(job->name);
      },
      kCompileTimeout);
  if (!ran) return std::nullopt;
  if (job->ok) return QString();
  return job->messages.isEmpty() ? QStringLiteral("error") : job->messages;
}

std::optional<KitBackPixels> kitBackPixels(const KitBackDraw& draw) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!renderer) return std::nullopt;
  return KitBackPixels{pixelsOf(draw.glyphs, *renderer), pixelsOf(draw.glyphsSoft, *renderer),
                       pixelsOf(draw.img1, *renderer), pixelsOf(draw.img2, *renderer)};
}

bool kitBackPrograms(const KitBackShader& shader, QString* messages) {
  auto& programs = deviceState().programs;
  QStringList texts{shader.mainGlsl()};
  if (shader.hasFinish()) texts << shader.finishGlsl();
  for (const QString& text : texts) {
    const std::string name = programName(text);
    if (!programs.get(name, text.toUtf8().constData())) {
      if (messages) *messages = programs.messages(name);
      return false;
    }
  }
  return true;
}

std::shared_ptr<gl::Texture> kitBackPasses(const std::shared_ptr<const KitBackShader>& shader,
                                           const KitBackDraw& draw, const KitBackPixels& pixels) {
  if (!shader) return nullptr;
  Run run;
  run.shader = shader;
  run.draw = draw;
  run.draw.spectrum.resize(48, 0.f);
  run.glyphs = pixels.glyphs;
  run.soft = pixels.soft;
  run.img1 = pixels.img1;
  run.img2 = pixels.img2;
  return passes(run);
}

void kitBackEndFrame() {
  auto& state = deviceState();
  state.uploads.endFrame();
  state.targets.endFrame();
}

Picture drawKitBack(const std::shared_ptr<const KitBackShader>& shader, const KitBackDraw& draw) {
  if (!shader) return {};
  const bool finish = shader->hasFinish();
  const int outW = finish ? draw.outWidth : draw.width;
  const int outH = finish ? draw.outHeight : draw.height;
  if (!PixelBuffer::sizeAllowed(draw.width, draw.height) || !PixelBuffer::sizeAllowed(outW, outH)) return {};
  const auto device = kitShaderDevice();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!device || !renderer) return {};
  auto run = std::make_shared<Run>();
  run->shader = shader;
  run->draw = draw;
  run->draw.spectrum.resize(48, 0.f);
  run->glyphs = pixelsOf(draw.glyphs, *renderer);
  run->soft = pixelsOf(draw.glyphsSoft, *renderer);
  run->img1 = pixelsOf(draw.img1, *renderer);
  run->img2 = pixelsOf(draw.img2, *renderer);
  // A fresh buffer, not a pooled one: the picture outlives the frame when the
  // renderer keeps it while the clock stands still.
  run->output = PixelBuffer::make(outW, outH, PixelFormat::bgra);
  if (!run->output) return {};
  if (!device->run([run] { drawRun(*run); }, GlQueue::kDefaultTimeout) || !run->ok) return {};
  return Picture::fromBuffer(run->output);
}

}  // namespace pellavo
