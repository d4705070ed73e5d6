/*
 * Runs a background's main pass and optional finishing pass into GL textures. The pictures a
 * shader reads are first turned into pixel buffers on the calling thread; the rest happens in a
 * job on the device, where passes() checks the main program, uploads the spectrum and draws.
 * drawKitBack does all of this in one blocking call and reads the result into a buffer of its own.
 * The kitBack functions offer the same steps to a caller that runs its own job and reads the
 * texture itself, ending the frame once the passes are done.
 */
#include "kits/background/KitBackgroundDraw.h"

#include "kits/background/KitBackShader.h"
#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

namespace pellavo {

namespace {

// The background's own textures per GL context: a clear picture for absent
// inputs and the spectrum.
struct DeviceState {
  gl::Texture clear;
  gl::Texture spectrum;
};
// Only the address serves as the key; the value is not read.
const char kStateKey = 0;

// Call it only on the GL thread: the state belongs to that thread, and its textures stay empty
// until prepare() makes them.
DeviceState& deviceState() {
  return GlDevice::threadState<DeviceState>(&kStateKey, [] { return std::make_shared<DeviceState>(); });
}

// Shared by drawKitBack and its job, so the inputs and the output buffer stay alive even if the
// caller stops waiting before the job ends. The job sets `ok` as its last step.
struct Run {
  std::shared_ptr<const KitBackShader> shader;
  KitBackDraw draw;
  PixelBufferRef glyphs, soft, img1, img2;
  PixelBufferRef output;
  bool ok = false;
};

void prepare(DeviceState& state) {
  if (!state.clear) {
    state.clear = gl::Texture(2, 2, GL_RGBA8);
    const uint8_t zeros[16] = {};
    glBindTexture(GL_TEXTURE_2D, state.clear.id());
    // With an unpack buffer bound, GL would take the pointer for an offset into that buffer, and a
    // leftover row length would shift the rows. Both are therefore reset before an upload.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, zeros);
  }
  if (!state.spectrum) state.spectrum = gl::Texture(48, 1, GL_R32F);
}

// One pass of the program into `target`; `src` is the main picture for the finishing pass.
bool drawPass(const Run& run, DeviceState& state, const QString& fragment, gl::Texture& target,
              const gl::Texture* src, float width, float height) {
  KitProgram::Draw draw(KitBackShader::programName(fragment), fragment.toUtf8().constData());
  if (!draw) return false;
  const KitBackDraw& d = run.draw;
  // An absent picture samples the clear texture rather than whatever its texture unit held before.
  // A buffer that is present but cannot be bound fails the pass.
  auto bindBuffer = [&](const char* uniform, const PixelBufferRef& buffer) -> bool {
    if (!buffer) {
      draw.bindTexture(uniform, state.clear.id());
      return true;
    }
    return draw.bind({uniform}, *buffer);
  };
  draw.bindTexture("kitBack.spec", state.spectrum.id());
  if (!bindBuffer("kitBack.glyphs", run.glyphs) || !bindBuffer("kitBack.glyphsSoft", run.soft) ||
      !bindBuffer("kitBack.img1", run.img1) || !bindBuffer("kitBack.img2", run.img2)) {
    return false;
  }
  if (src) draw.bindTexture("kitSrc", src->id());
  draw.set("kitSize", width, height);
  draw.set("kitOffset", 0, 0);
  draw.set("kitTime", d.time);
  draw.set("kitP", d.p);
  draw.set("kitBack.base", d.base[0], d.base[1], d.base[2]);
  draw.set("kitBack.accent", d.accent[0], d.accent[1], d.accent[2]);
  // The fourth slot of `base` carries the light, and `audio` holds level, onset and phase in that
  // order; code that fills KitBackDraw has to keep these positions.
  draw.set("kitBack.light", d.base[3]);
  draw.set("kitBack.level", d.audio[0]);
  draw.set("kitBack.onset", d.audio[1]);
  draw.set("kitBack.phase", d.audio[2]);
  draw.set("kitBack.bands", d.bands);
  draw.set("kitBack.scale", d.misc[0]);
  draw.set("kitBack.quality", d.misc[1]);
  draw.set("kitBack.cell", d.grid[0], d.grid[1]);
  draw.set("kitBack.glyphCount", d.grid[2]);
  draw.set("kitBack.glyphCols", d.grid[3]);
  draw.set("kitBack.img1Size", d.imgs[0], d.imgs[1]);
  draw.set("kitBack.img2Size", d.imgs[2], d.imgs[3]);
  if (run.shader->takesSet()) draw.setSettings(d.set.data());
  return draw.drawInto(target);
}

std::shared_ptr<gl::Texture> passes(const Run& run) {
  auto& state = deviceState();
  const KitBackShader& shader = *run.shader;
  // Compiled before anything is uploaded: a failing program draws nothing.
  if (!KitProgram::Draw::program(KitBackShader::programName(shader.mainGlsl()), shader.mainGlsl().toUtf8().constData(),
                                 nullptr)) {
    return nullptr;
  }
  prepare(state);
  glBindTexture(GL_TEXTURE_2D, state.spectrum.id());
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Reads exactly 48 floats from the vector, which is why both routes into passes() resize the
  // spectrum first.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 48, 1, GL_RED, GL_FLOAT, run.draw.spectrum.data());
  const KitBackDraw& d = run.draw;
  auto first = KitProgram::Draw::target(d.width, d.height);
  if (!first || !drawPass(run, state, shader.mainGlsl(), *first, nullptr, static_cast<float>(d.width),
                          static_cast<float>(d.height))) {
    return nullptr;
  }
  std::shared_ptr<gl::Texture> last = first;
  // Each pass is told the size of its own target. With a 640 × 360 main pass and a 1920 × 1080
  // output, kitSize is 640, 360 first and 1920, 1080 in the finish, which reads the smaller
  // texture as kitSrc. Without a finish the result keeps the main size.
  if (shader.hasFinish()) {
    auto second = KitProgram::Draw::target(d.outWidth, d.outHeight);
    if (!second || !drawPass(run, state, shader.finishGlsl(), *second, first.get(), static_cast<float>(d.outWidth),
                             static_cast<float>(d.outHeight))) {
      return nullptr;
    }
    last = second;
  }
  return last;
}

void drawRun(Run& run) {
  const auto last = passes(run);
  if (!last || !KitProgram::Draw::readInto(*last, *run.output, false)) return;
  KitProgram::Draw::endFrame();
  run.ok = true;
}

}  // namespace

std::optional<KitBackPixels> kitBackPixels(const KitBackDraw& draw) {
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!renderer) return std::nullopt;
  // A missing picture becomes a null buffer, which drawPass replaces with the clear texture;
  // nullopt is kept for a missing renderer.
  auto whole = [&](const std::shared_ptr<const Picture>& picture) {
    return picture ? kitWholePixels(*picture, *renderer) : nullptr;
  };
  return KitBackPixels{whole(draw.glyphs), whole(draw.glyphsSoft), whole(draw.img1), whole(draw.img2)};
}

bool kitBackPrograms(const KitBackShader& shader, QString* messages) {
  QStringList texts{shader.mainGlsl()};
  if (shader.hasFinish()) texts << shader.finishGlsl();
  for (const QString& text : texts) {
    if (!KitProgram::Draw::program(KitBackShader::programName(text), text.toUtf8().constData(), messages)) return false;
  }
  return true;
}

std::shared_ptr<gl::Texture> kitBackPasses(const std::shared_ptr<const KitBackShader>& shader,
                                           const KitBackDraw& draw, const KitBackPixels& pixels) {
  if (!shader) return nullptr;
  Run run;
  run.shader = shader;
  // Works on a copy, so the resize leaves the caller's draw as it was. `output` stays null because
  // passes() does not touch it.
  run.draw = draw;
  run.draw.spectrum.resize(48, 0.f);
  run.glyphs = pixels.glyphs;
  run.soft = pixels.soft;
  run.img1 = pixels.img1;
  run.img2 = pixels.img2;
  return passes(run);
}

void kitBackEndFrame() { KitProgram::Draw::endFrame(); }

Picture drawKitBack(const std::shared_ptr<const KitBackShader>& shader, const KitBackDraw& draw) {
  if (!shader) return {};
  const bool finish = shader->hasFinish();
  const int outW = finish ? draw.outWidth : draw.width;
  const int outH = finish ? draw.outHeight : draw.height;
  // Without a finish the output size in the draw is ignored and may be left at 0; the main size is
  // then checked for both.
  if (!PixelBuffer::sizeAllowed(draw.width, draw.height) || !PixelBuffer::sizeAllowed(outW, outH)) return {};
  const auto device = kitShaderDevice();
  if (!device) return {};
  const auto pixels = kitBackPixels(draw);
  if (!pixels) return {};
  auto run = std::make_shared<Run>();
  run->shader = shader;
  run->draw = draw;
  run->draw.spectrum.resize(48, 0.f);
  run->glyphs = pixels->glyphs;
  run->soft = pixels->soft;
  run->img1 = pixels->img1;
  run->img2 = pixels->img2;
  // A fresh buffer, not a pooled one: the picture outlives the frame when the
  // renderer keeps it while the clock stands still.
  run->output = PixelBuffer::make(outW, outH, PixelFormat::bgra);
  if (!run->output) return {};
  const auto names = shader->programNames();
  const auto wait = KitProgram::drawTimeout(names);
  // `ok` is looked at only after run() reports success, when the job has finished writing it.
  if (!device->run([run] { drawRun(*run); }, wait) || !run->ok) return {};
  // The names are recorded only after a successful draw, so a first draw that failed or ran out of
  // time does not count.
  if (wait == KitProgram::kCompileTimeout) KitProgram::drawnOnce(names);
  return Picture::fromBuffer(run->output);
}

}  // namespace pellavo
