// Drawing one lens frame on the kit GL device: the frame-sized pictures are
// rendered into pooled buffers over the frame, the package images over their
// own extent, the points go up as a 256 × 1 float texture; the program draws
// into a target of the frame's size, which is read back into a pooled buffer.
// Pictures that stand for one another (a missing mask, a blurred copy that is
// the camera) are drawn once.

#include "kits/lens/KitLensShader.h"

#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlProgram.h"
#include "platform/gpu/GlQueue.h"
#include "platform/gpu/GlUploads.h"
#include "platform/picture/PictureRenderer.h"
#include "studio/frames/SharedCI.h"

#include <cmath>
#include <cstring>
#include <map>

namespace pellavo {

namespace kitlensgl {
gl::ProgramCache& programs();
}  // namespace kitlensgl

namespace {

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

struct Run {
  std::string name;
  std::string fragment;
  int width = 0, height = 0;
  bool takesSet = false;
  PixelBufferRef src, mask, soft, img1, img2, blur1, blur2, output;
  KitLensShader::Inputs in;
  bool ok = false;
};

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
    // Uploads bind their texture to the active unit: make that this one.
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
  const KitLensShader::Inputs& in = run.in;
  glUseProgram(program);
  if (!bind("kitSrc", *run.src) || !bind("kitLens.mask", *run.mask) || !bind("kitLens.soft", *run.soft) ||
      !bind("kitLens.img1", *run.img1) || !bind("kitLens.img2", *run.img2) || !bind("kitLens.blur1", *run.blur1) ||
      !bind("kitLens.blur2", *run.blur2)) {
    return;
  }
  glActiveTexture(GL_TEXTURE0 + unit);
  gl::Texture points(256, 1, GL_RGBA32F);
  glBindTexture(GL_TEXTURE_2D, points.id());
  // Uploads leave their pixel buffer bound; this one comes from memory.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_FLOAT, in.points.data());
  glBindSampler(static_cast<GLuint>(unit), 0);
  glUniform1i(glGetUniformLocation(program, "kitLens.pts"), unit);
  ++unit;

  auto set2 = [&](const char* name, float x, float y) { glUniform2f(glGetUniformLocation(program, name), x, y); };
  auto set1 = [&](const char* name, float x) { glUniform1f(glGetUniformLocation(program, name), x); };
  glUniform2f(glGetUniformLocation(program, "kitSize"), float(run.width), float(run.height));
  set1("kitTime", in.time);
  set1("kitAmount", in.amount);
  glUniform4fv(glGetUniformLocation(program, "kitP"), 1, in.p.data());
  const auto& m = in.more;  // eyes, mouth, face, palms, tips, hands
  set2("kitLens.eyeL", m[0][0], m[0][1]);
  set2("kitLens.eyeR", m[0][2], m[0][3]);
  set2("kitLens.mouth", m[1][0], m[1][1]);
  set1("kitLens.mouthOpen", m[1][2]);
  set1("kitLens.faceOn", m[1][3]);
  set2("kitLens.face", m[2][0], m[2][1]);
  set2("kitLens.faceSize", m[2][2], m[2][3]);
  set2("kitLens.hand1", m[3][0], m[3][1]);
  set2("kitLens.hand2", m[3][2], m[3][3]);
  set2("kitLens.tip1", m[4][0], m[4][1]);
  set2("kitLens.tip2", m[4][2], m[4][3]);
  set1("kitLens.hand1On", m[5][0]);
  set1("kitLens.hand2On", m[5][1]);
  set1("kitLens.pinch1", m[5][2]);
  set1("kitLens.pinch2", m[5][3]);
  set1("kitLens.maskOn", in.maskOn);
  set2("kitLens.img1Size", in.imgs[0], in.imgs[1]);
  set2("kitLens.img2Size", in.imgs[2], in.imgs[3]);
  set2("kitLens.frame", float(run.width), float(run.height));
  set1("kitLens.roll", in.pose[0]);
  set1("kitLens.yaw", in.pose[1]);
  set1("kitLens.pitch", in.pose[2]);
  set1("kitLens.bodyOn", in.pose[3]);
  if (run.takesSet) {
    float v[16];
    for (int k = 0; k < 16; ++k) v[k] = in.set[size_t(k / 4)][size_t(k % 4)];
    glUniform1fv(glGetUniformLocation(program, "kitSet.v[0]"), 16, v);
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

PixelBufferRef solid(uint8_t value) {
  auto buffer = PixelBuffer::make(2, 2, PixelFormat::bgra);
  if (!buffer) return nullptr;
  for (int y = 0; y < 2; ++y) std::memset(buffer->row(y), value, 8);
  return buffer;
}

}  // namespace

gl::ProgramCache& kitlensgl::programs() { return deviceState().programs; }

Picture KitLensShader::run(const Inputs& in, int width, int height) const {
  if (!PixelBuffer::sizeAllowed(width, height) || in.points.size() < 1024) return {};
  const auto device = kitShaderDevice();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!device || !renderer) return {};
  const RectF frame(0, 0, width, height);
  auto r = std::make_shared<Run>();
  r->name = ("lens:" + digest_).toStdString();
  r->fragment = glsl_.toStdString();
  r->width = width;
  r->height = height;
  r->takesSet = takesSet_;
  r->in = in;
  // A picture handed in twice (the camera as its own blurred copy) is drawn once.
  std::map<uint64_t, PixelBufferRef> drawn;
  auto framed = [&](const Picture& picture) -> PixelBufferRef {
    auto& slot = drawn[picture.id()];
    if (!slot) slot = kitDrawnPixels(picture, frame, width, height, *renderer);
    return slot;
  };
  auto whole = [&](const Picture& picture, uint8_t fallback) -> PixelBufferRef {
    const RectF e = picture.extent();
    if (picture.isEmpty() || !e.isFinite()) return solid(fallback);
    if (auto buffer = picture.buffer(); buffer && buffer->format() == PixelFormat::bgra) return buffer;
    return renderer->renderBuffer(picture, e);
  };
  r->src = framed(in.src);
  // An empty mask stands for "everywhere": one small white texture is enough.
  r->mask = in.mask.isEmpty() ? solid(255) : framed(in.mask);
  r->soft = in.soft.isEmpty() ? r->mask : framed(in.soft);
  r->img1 = whole(in.img1, 0);
  r->img2 = whole(in.img2, 0);
  r->blur1 = in.blur1.isEmpty() ? r->src : framed(in.blur1);
  r->blur2 = in.blur2.isEmpty() ? r->src : framed(in.blur2);
  if (!r->src || !r->mask || !r->soft || !r->img1 || !r->img2 || !r->blur1 || !r->blur2) return {};
  r->output = kitPooledBuffer(width, height);
  if (!r->output) return {};
  if (!device->run([r] { drawRun(*r); }, GlQueue::kDefaultTimeout) || !r->ok) return {};
  return Picture::fromBuffer(r->output);
}

}  // namespace pellavo
