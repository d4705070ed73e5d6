#include "kits/transition/KitTransitionKernel.h"

#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/frames/SharedCI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace pellavo {

namespace {

// The whole picture over its own extent.
PixelBufferRef whole(const Picture& picture, const PictureRenderer& renderer) {
  if (auto buffer = picture.buffer(); buffer && buffer->format() == PixelFormat::bgra) return buffer;
  const RectF e = picture.extent();
  if (!e.isFinite() || e.isEmpty()) return nullptr;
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

DeviceState& deviceState() {
  return GlDevice::threadState<DeviceState>(&kStateKey, [] { return std::make_shared<DeviceState>(); });
}

using Vec4 = std::array<float, 4>;

struct Run {
  std::shared_ptr<const TransitionProgram> program;
  int width = 0, height = 0;
  PixelBufferRef from, to, prev, past[3], video, glyphs, soft, output;
  float videoPos = 0;
  float progress = 0, time = 0;
  Vec4 p{};
  std::array<Vec4, 12> more{};
  std::array<Vec4, 4> set{};
  std::vector<float> layout;
  Vec4 textInfo{}, textMore{};
  bool ok = false;
};

void setMore(GLuint program, const char* prefix, const Vec4* m) {
  auto name = [&](const char* member) { return (QByteArray(prefix) + '.' + member); };
  auto set2 = [&](const char* member, float x, float y) {
    glUniform2f(glGetUniformLocation(program, name(member).constData()), x, y);
  };
  auto set1 = [&](const char* member, float x) {
    glUniform1f(glGetUniformLocation(program, name(member).constData()), x);
  };
  set2("eyeL", m[0][0], m[0][1]);
  set2("eyeR", m[0][2], m[0][3]);
  set2("mouth", m[1][0], m[1][1]);
  set1("mouthOpen", m[1][2]);
  set1("faceOn", m[1][3]);
  set2("face", m[2][0], m[2][1]);
  set2("faceSize", m[2][2], m[2][3]);
  set2("hand1", m[3][0], m[3][1]);
  set2("hand2", m[3][2], m[3][3]);
  set2("tip1", m[4][0], m[4][1]);
  set2("tip2", m[4][2], m[4][3]);
  set1("hand1On", m[5][0]);
  set1("hand2On", m[5][1]);
  set1("pinch1", m[5][2]);
  set1("pinch2", m[5][3]);
}

void drawRun(Run& run) {
  auto& state = deviceState();
  const KitTransition& flags = run.program->flags;
  const GLuint program = state.programs.get(run.program->name, run.program->fragment.c_str());
  if (!program) return;
  if (!state.linear) {
    glGenSamplers(1, &state.linear);
    glSamplerParameteri(state.linear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(state.linear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  auto target = state.targets.take(run.width, run.height, GL_RGBA8);
  std::vector<std::shared_ptr<gl::Texture>> held;
  int unit = 0;
  auto bindAt = [&](std::initializer_list<const char*> uniforms, const PixelBuffer& buffer) -> bool {
    glActiveTexture(GL_TEXTURE0 + unit);
    auto texture = state.uploads.plane(buffer, 0);
    if (!texture) return false;
    held.push_back(texture);
    glBindTexture(GL_TEXTURE_2D, texture->id());
    glBindSampler(static_cast<GLuint>(unit), state.linear);
    for (const char* u : uniforms) glUniform1i(glGetUniformLocation(program, u), unit);
    ++unit;
    return true;
  };
  glUseProgram(program);
  if (!bindAt({"kitFrom"}, *run.from) || !bindAt({"kitTo"}, *run.to) ||
      !bindAt({"kitPrev"}, run.prev ? *run.prev : *run.from)) {
    return;
  }
  if (flags.usesVideo) {
    if (!bindAt({"kitVideoPic"}, *run.video)) return;
    glUniform1f(glGetUniformLocation(program, "kitVideoPos"), run.videoPos);
  }
  glUniform2f(glGetUniformLocation(program, "kitSize"), static_cast<float>(run.width), static_cast<float>(run.height));
  glUniform1f(glGetUniformLocation(program, "kitProgress"), run.progress);
  glUniform1f(glGetUniformLocation(program, "kitTime"), run.time);
  glUniform4fv(glGetUniformLocation(program, "kitP"), 1, run.p.data());
  if (flags.extended) {
    setMore(program, "kitMoreA", run.more.data());
    setMore(program, "kitMoreB", run.more.data() + 6);
    // Both tracked sets read the same past pictures.
    const char* names[3][2] = {{"kitMoreA.past1", "kitMoreB.past1"},
                               {"kitMoreA.past2", "kitMoreB.past2"},
                               {"kitMoreA.past3", "kitMoreB.past3"}};
    for (int k = 0; k < 3; ++k) {
      if (!bindAt({names[k][0], names[k][1]}, run.past[k] ? *run.past[k] : *run.from)) return;
    }
  }
  gl::Texture layout;
  if (flags.takesSet) {
    float v[16];
    for (int k = 0; k < 16; ++k) v[k] = run.set[static_cast<size_t>(k / 4)][static_cast<size_t>(k % 4)];
    glUniform1fv(glGetUniformLocation(program, "kitSet.v[0]"), 16, v);
    if (flags.usesText) {
      if (!bindAt({"kitSet.tg"}, *run.glyphs) || !bindAt({"kitSet.ts"}, *run.soft)) return;
      const int n = std::max(1, static_cast<int>(run.layout.size() / 4));
      std::vector<float> strip(run.layout);
      strip.resize(static_cast<size_t>(n) * 4, 0.f);
      glActiveTexture(GL_TEXTURE0 + unit);
      layout = gl::Texture(n, 1, GL_RGBA32F);
      glBindTexture(GL_TEXTURE_2D, layout.id());
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, 1, GL_RGBA, GL_FLOAT, strip.data());
      glBindSampler(static_cast<GLuint>(unit), 0);
      glUniform1i(glGetUniformLocation(program, "kitSet.tl"), unit);
      ++unit;
      glUniform4fv(glGetUniformLocation(program, "kitSet.ti"), 1, run.textInfo.data());
      glUniform4fv(glGetUniformLocation(program, "kitSet.tj"), 1, run.textMore.data());
    }
  }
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

Vec4 vec4Of(const std::vector<float>& v) {
  Vec4 out{};
  for (size_t k = 0; k < 4 && k < v.size(); ++k) out[k] = v[k];
  return out;
}

}  // namespace

std::optional<QString> buildTransitionProgram(GlDevice& device, const std::shared_ptr<const TransitionProgram>& program,
                                              std::chrono::milliseconds timeout) {
  struct Job {
    QString messages;
    bool ok = false;
  };
  auto job = std::make_shared<Job>();
  const bool ran = device.run(
      [job, program] {
        auto& programs = deviceState().programs;
        job->ok = programs.get(program->name, program->fragment.c_str()) != 0;
        if (!job->ok) job->messages = programs.messages(program->name);
      },
      timeout);
  if (!ran) return std::nullopt;
  if (job->ok) return QString();
  return job->messages.isEmpty() ? QStringLiteral("error") : job->messages;
}

Picture runTransitionKernel(const std::shared_ptr<const TransitionProgram>& program, const KitKernelCall& call) {
  const KitTransition& flags = program->flags;
  const RectF rect = call.extent;
  if (!rect.isFinite()) return {};
  const int width = static_cast<int>(std::lround(rect.width()));
  const int height = static_cast<int>(std::lround(rect.height()));
  if (!PixelBuffer::sizeAllowed(width, height)) return {};
  const auto device = kitShaderDevice();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!device || !renderer) return {};

  std::vector<Picture> pictures;
  std::vector<float> numbers;
  std::vector<std::vector<float>> vectors;
  for (const KitArgument& a : call.arguments) {
    if (const auto* picture = std::get_if<Picture>(&a)) {
      pictures.push_back(*picture);
    } else if (const auto* number = std::get_if<float>(&a)) {
      numbers.push_back(*number);
    } else {
      vectors.push_back(std::get<std::vector<float>>(a));
    }
  }
  const size_t scenePictures = 3 + (flags.extended ? 3 : 0);
  const size_t wantedPictures = scenePictures + (flags.usesVideo ? 1 : 0) + (flags.usesText ? 2 : 0);
  const size_t wantedVectors = 2 + (flags.extended ? 12 : 0) + (flags.takesSet ? 4 : 0) + (flags.usesText ? 2 : 0);
  if (pictures.size() < wantedPictures || numbers.size() < 2 || vectors.size() < wantedVectors) return {};

  auto run = std::make_shared<Run>();
  run->program = program;
  run->width = width;
  run->height = height;
  // prev and the past pictures are often "from" itself: draw each picture once.
  std::map<uint64_t, PixelBufferRef> drawnOnce;
  auto scene = [&](const Picture& picture) {
    auto& slot = drawnOnce[picture.id()];
    if (!slot) slot = kitDrawnPixels(picture, rect, width, height, *renderer);
    return slot;
  };
  run->from = scene(pictures[0]);
  run->to = scene(pictures[1]);
  run->prev = scene(pictures[2]);
  if (!run->from || !run->to || !run->prev) return {};
  size_t next = 3;
  if (flags.extended) {
    for (auto& past : run->past) {
      past = scene(pictures[next++]);
      if (!past) return {};
    }
  }
  if (flags.usesVideo) {
    const Picture& video = pictures[next++];
    run->video = whole(video, *renderer);
    if (!run->video) return {};
    // The clip's place travels in the picture's origin (−65536 × position).
    const double x = video.extent().minX();
    run->videoPos = static_cast<float>(std::clamp(-x / 65536.0, 0.0, 1.0));
  }
  if (flags.usesText) {
    run->glyphs = whole(pictures[next++], *renderer);
    run->soft = whole(pictures[next++], *renderer);
    // No text pictures (a caller without a text atlas): the text is simply
    // absent, the transition still runs.
    if (!run->glyphs || !run->soft) {
      auto clear = PixelBuffer::make(1, 1, PixelFormat::bgra);
      if (!clear) return {};
      std::memset(clear->row(0), 0, 4);
      run->glyphs = run->soft = clear;
    }
  }
  run->progress = numbers[0];
  run->time = numbers[1];
  size_t v = 1;  // vectors[0] is the size, which the rectangle gives
  run->p = vec4Of(vectors[v++]);
  if (flags.extended) {
    for (auto& m : run->more) m = vec4Of(vectors[v++]);
  }
  if (flags.takesSet) {
    for (auto& s : run->set) s = vec4Of(vectors[v++]);
  }
  if (flags.usesText) {
    // The layout strip comes as numbers (pictures cannot hold its floats);
    // a caller without one draws no characters.
    if (vectors.size() - v >= 3) run->layout = vectors[v++];
    run->textInfo = vec4Of(vectors[v++]);
    run->textMore = vec4Of(vectors[v++]);
    if (run->layout.empty() || run->glyphs->width() < 2) run->textInfo[0] = 0;
  }
  run->output = kitPooledBuffer(width, height);
  if (!run->output) return {};
  if (!device->run([run] { drawRun(*run); }, GlQueue::kDefaultTimeout) || !run->ok) return {};
  return Picture::fromBuffer(run->output).translated(rect.minX(), rect.minY());
}

}  // namespace pellavo
