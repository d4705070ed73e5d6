// Running a compiled kit effect: the inputs are drawn by the caller's renderer
// into pooled buffers covering only the rectangle, uploaded, the program drawn
// into a target of the rectangle's size and read back into a pooled buffer.

#include "kits/shader/KitShader.h"

#include "platform/MediaClock.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/picture/PictureRenderer.h"

#include <QHash>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace pellavo {

namespace kitgl {
gl::ProgramCache& programs();
}  // namespace kitgl

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kRunTimeout = GlQueue::kDefaultTimeout;

PixelBufferRef exactBuffer(const Picture& picture, const PictureRenderer& renderer) {
  if (auto buffer = picture.buffer()) return buffer;
  const RectF e = picture.extent();
  return renderer.renderBuffer(picture, e);
}

struct DeviceState {
  gl::ProgramCache programs;
  gl::UploadCache uploads;
  gl::TexturePool targets;
  GLuint linear = 0;
  ~DeviceState() {
    if (linear) glDeleteSamplers(1, &linear);
  }
};
const char kStateKey = 0;

// Everything one draw needs, shared with the GL job (which may outlive its caller).
struct Run {
  std::string name;
  std::string fragment;
  int width = 0, height = 0;
  PixelBufferRef src, past[3], glyphs, soft, output;
  std::vector<float> layout;
  float time = 0, amount = 0, sound = 0;
  std::array<float, 4> p{};
  bool extended = false, takesSet = false, usesText = false;
  std::array<std::array<float, 4>, 6> more{};
  std::array<std::array<float, 4>, 4> set{};
  std::array<float, 4> textInfo{}, textMore{};
  bool ok = false;
};

DeviceState& deviceState() {
  return GlDevice::threadState<DeviceState>(&kStateKey, [] { return std::make_shared<DeviceState>(); });
}

void drawRun(Run& run) {
  auto& state = deviceState();
  const GLuint program = state.programs.get(run.name, run.fragment.c_str());
  if (!program) return;
  if (!state.linear) {
    glGenSamplers(1, &state.linear);
    glSamplerParameteri(state.linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  std::vector<std::shared_ptr<gl::Texture>> held;
  int unit = 0;
  auto bind = [&](const char* uniform, const PixelBuffer& buffer) -> bool {
    // Uploads bind their texture to the active unit: make that this one, so
    // an upload never takes the place of a texture bound before.
    glActiveTexture(GL_TEXTURE0 + unit);
    auto texture = state.uploads.plane(buffer, 0);
    if (!texture) return false;
    held.push_back(texture);
    glBindTexture(GL_TEXTURE_2D, texture->id());
    glBindSampler(static_cast<GLuint>(unit), state.linear);
    glUniform1i(glGetUniformLocation(program, uniform), unit);
    ++unit;
    return true;
  };
  glUseProgram(program);
  if (!bind("kitSrc", *run.src)) return;
  glUniform2f(glGetUniformLocation(program, "kitSize"), static_cast<float>(run.width), static_cast<float>(run.height));
  glUniform1f(glGetUniformLocation(program, "kitTime"), run.time);
  glUniform1f(glGetUniformLocation(program, "kitAmount"), run.amount);
  glUniform1f(glGetUniformLocation(program, "kitSound"), run.sound);
  glUniform4fv(glGetUniformLocation(program, "kitP"), 1, run.p.data());
  if (run.extended) {
    const auto& m = run.more;  // eyes, mouth, face, palms, tips, hands
    auto set2 = [&](const char* name, float x, float y) { glUniform2f(glGetUniformLocation(program, name), x, y); };
    auto set1 = [&](const char* name, float x) { glUniform1f(glGetUniformLocation(program, name), x); };
    set2("kitMore.eyeL", m[0][0], m[0][1]);
    set2("kitMore.eyeR", m[0][2], m[0][3]);
    set2("kitMore.mouth", m[1][0], m[1][1]);
    set1("kitMore.mouthOpen", m[1][2]);
    set1("kitMore.faceOn", m[1][3]);
    set2("kitMore.face", m[2][0], m[2][1]);
    set2("kitMore.faceSize", m[2][2], m[2][3]);
    set2("kitMore.hand1", m[3][0], m[3][1]);
    set2("kitMore.hand2", m[3][2], m[3][3]);
    set2("kitMore.tip1", m[4][0], m[4][1]);
    set2("kitMore.tip2", m[4][2], m[4][3]);
    set1("kitMore.hand1On", m[5][0]);
    set1("kitMore.hand2On", m[5][1]);
    set1("kitMore.pinch1", m[5][2]);
    set1("kitMore.pinch2", m[5][3]);
    const char* names[3] = {"kitMore.past1", "kitMore.past2", "kitMore.past3"};
    for (int k = 0; k < 3; ++k) {
      if (!bind(names[k], run.past[k] ? *run.past[k] : *run.src)) return;
    }
  }
  gl::Texture layout;
  if (run.takesSet) {
    float v[16];
    for (int k = 0; k < 16; ++k) v[k] = run.set[static_cast<size_t>(k / 4)][static_cast<size_t>(k % 4)];
    glUniform1fv(glGetUniformLocation(program, "kitSet.v[0]"), 16, v);
    if (run.usesText) {
      if (!bind("kitSet.tg", *run.glyphs) || !bind("kitSet.ts", *run.soft)) return;
      const int n = std::max(1, static_cast<int>(run.layout.size() / 4));
      glActiveTexture(GL_TEXTURE0 + unit);
      layout = gl::Texture(n, 1, GL_RGBA32F);
      glBindTexture(GL_TEXTURE_2D, layout.id());
      // Uploads leave their pixel buffer bound; this one comes from memory.
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, 1, GL_RGBA, GL_FLOAT, run.layout.data());
      glBindSampler(static_cast<GLuint>(unit), 0);
      glUniform1i(glGetUniformLocation(program, "kitSet.tl"), unit);
      ++unit;
      glUniform4fv(glGetUniformLocation(program, "kitSet.ti"), 1, run.textInfo.data());
      glUniform4fv(glGetUniformLocation(program, "kitSet.tj"), 1, run.textMore.data());
    }
  }
  auto target = state.targets.take(run.width, run.height, GL_RGBA8);
  {
    gl::RenderTarget bound(*target);
    if (!bound.complete()) return;
    glDisable(GL_BLEND);
    gl::drawWhole(program);
  }
  // The device may be the studio's: leave its units as the picture passes expect them.
  for (int k = 0; k < unit; ++k) glBindSampler(static_cast<GLuint>(k), 0);
  glActiveTexture(GL_TEXTURE0);
  std::vector<uint8_t> rows;
  if (!gl::readBackRows(*target, rows)) return;
  const size_t rowBytes = static_cast<size_t>(run.width) * 4;
  for (int y = 0; y < run.height; ++y) std::memcpy(run.output->row(y), rows.data() + y * rowBytes, rowBytes);
  run.output->setOpaque(true);
  state.uploads.endFrame();
  state.targets.endFrame();
  run.ok = true;
}

float clamped01(double v) { return std::isnan(v) ? 0.f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

}  // namespace

gl::ProgramCache& kitgl::programs() { return deviceState().programs; }

std::array<std::array<float, 4>, 4> KitShader::shaderVectors(const std::vector<float>& settings) {
  std::array<std::array<float, 4>, 4> out{};
  for (size_t k = 0; k < 16 && k < settings.size(); ++k) out[k / 4][k % 4] = settings[k];
  return out;
}

std::array<std::array<float, 4>, 6> KitShader::moreArguments(const KitMore& m) {
  return {{{m.eyeL.x, m.eyeL.y, m.eyeR.x, m.eyeR.y},
           {m.mouth.x, m.mouth.y, m.mouthOpen, m.faceOn},
           {m.face.x, m.face.y, m.faceSize.x, m.faceSize.y},
           {m.hand1.x, m.hand1.y, m.hand2.x, m.hand2.y},
           {m.tip1.x, m.tip1.y, m.tip2.x, m.tip2.y},
           {m.hand1On, m.hand2On, m.pinch1, m.pinch2}}};
}

KitShader::Arguments KitShader::arguments(const RectF& rect, double time, double amount, double sound) const {
  Arguments a;
  a.count = (extended_ ? 15 : 6) + (takesSet_ ? 4 : 0) + (usesText_ ? 5 : 0);
  a.size[0] = static_cast<float>(rect.width());
  a.size[1] = static_cast<float>(rect.height());
  a.time = static_cast<float>(std::fmod(time, 3600.0));
  a.amount = clamped01(amount);
  a.sound = clamped01(sound);
  return a;
}

Picture KitShader::apply(const Picture& picture, const KitMore* more, const std::vector<float>& settings,
                         const std::optional<KitTextAtlas::Request>& text, const RectF& rect, double time,
                         double amount, const std::array<float, 4>& p, double sound,
                         const PictureRenderer& renderer) const {
  if (!rect.isFinite()) return picture;
  const int width = static_cast<int>(std::lround(rect.width()));
  const int height = static_cast<int>(std::lround(rect.height()));
  if (!PixelBuffer::sizeAllowed(width, height)) return picture;
  const auto device = kitShaderDevice();
  if (!device) return picture;
  const Arguments args = arguments(rect, time, amount, sound);
  auto run = std::make_shared<Run>();
  run->name = ("kit:" + digest_).toStdString();
  run->fragment = glsl_.toStdString();
  run->width = width;
  run->height = height;
  run->time = args.time;
  run->amount = args.amount;
  run->sound = args.sound;
  run->p = p;
  run->extended = extended_;
  run->takesSet = takesSet_;
  run->usesText = usesText_;
  run->src = kitDrawnPixels(picture, rect, width, height, renderer);
  if (!run->src) return picture;
  if (extended_) {
    const KitMore neutral;
    const KitMore& m = more ? *more : neutral;
    run->more = moreArguments(m);
    for (size_t k = 0; k < 3; ++k) {
      if (k < m.past.size() && m.past[k]) run->past[k] = kitDrawnPixels(*m.past[k], rect, width, height, renderer);
    }
  }
  if (takesSet_) run->set = shaderVectors(settings);
  if (usesText_) {
    const auto atlas = KitTextAtlas::make(text, rect.height());
    run->glyphs = exactBuffer(atlas.glyphs, renderer);
    run->soft = exactBuffer(atlas.soft, renderer);
    if (!run->glyphs || !run->soft) return picture;
    run->layout = atlas.layout;
    run->textInfo = atlas.info;
    run->textMore = atlas.more;
  }
  run->output = kitPooledBuffer(width, height);
  if (!run->output) return picture;
  if (!device->run([run] { drawRun(*run); }, kRunTimeout) || !run->ok) return picture;
  return Picture::fromBuffer(run->output).translated(rect.minX(), rect.minY());
}

double KitShader::measureCost(const Picture& picture, const PictureRenderer& renderer) const {
  const RectF frame(0, 0, 1920, 1080);
  const Picture cropped = picture.cropped(frame);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  if (!target) return 0;
  auto best = [&](const std::function<Picture()>& make) {
    double shortest = 1e9;
    for (int k = 0; k < 4; ++k) {
      const double start = MediaClock::now();
      renderer.render(make(), *target, {0, 0});
      const double took = MediaClock::now() - start;
      if (k > 0) shortest = std::min(shortest, took);
    }
    return shortest;
  };
  const double base = best([&] { return cropped; });
  std::optional<KitTextAtlas::Request> text;
  if (usesText_) text = KitTextAtlas::Request{QStringLiteral("PELLAVO"), QString::fromLatin1(KitTextAtlas::kDefaultFont), 0.06};
  const double shaded = best([&] {
    return apply(cropped, nullptr, {}, text, frame, 1.3, 1, {0.5f, 0.5f, 0.5f, 0.5f}, 0.5, renderer);
  });
  return std::max(0.0, shaded - base) * 1000;
}

PixelBufferRef kitPooledBuffer(int width, int height) {
  static std::mutex lock;
  static std::map<std::pair<int, int>, std::shared_ptr<PixelBufferPool>> pools;
  std::shared_ptr<PixelBufferPool> pool;
  {
    std::lock_guard guard(lock);
    auto it = pools.find({width, height});
    if (it == pools.end()) {
      if (pools.size() >= 12) pools.clear();
      auto made = PixelBufferPool::create(width, height, PixelFormat::bgra);
      if (!made) return nullptr;
      it = pools.emplace(std::make_pair(width, height), std::move(made)).first;
    }
    pool = it->second;
  }
  if (auto buffer = pool->make()) return buffer;
  return PixelBuffer::make(width, height, PixelFormat::bgra);  // every pooled one is still out
}

PixelBufferRef kitDrawnPixels(const Picture& picture, const RectF& rect, int width, int height,
                              const PictureRenderer& renderer) {
  if (auto buffer = picture.buffer(); buffer && buffer->format() == PixelFormat::bgra && rect.minX() == 0 &&
                                      rect.minY() == 0 && buffer->width() == width && buffer->height() == height) {
    return buffer;
  }
  auto buffer = kitPooledBuffer(width, height);
  if (!buffer) return nullptr;
  if (!renderer.render(picture, *buffer, {rect.minX(), rect.minY()})) return nullptr;
  return buffer;
}

}  // namespace pellavo
