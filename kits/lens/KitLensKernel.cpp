// Drawing one lens frame on the kit GL device: the frame-sized pictures are
// rendered into pooled buffers over the frame, the package images over their
// own extent, the points go up as a 256 × 1 float texture; the program draws
// into a target of the frame's size, which is read back into a pooled buffer.
// Pictures that stand for one another (a missing mask, a blurred copy that is
// the camera) are drawn once.

#include "kits/lens/KitLensShader.h"

#include "kits/shader/KitProgram.h"
#include "kits/shader/KitShader.h"
#include "platform/gpu/GlDevice.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <cstring>

namespace pellavo {

namespace {

struct Run {
  int width = 0, height = 0;
  bool takesSet = false;
  PixelBufferRef src, mask, soft, img1, img2, blur1, blur2;
  KitLensShader::Inputs in;
};

bool bindRun(const Run& run, KitProgram::Draw& draw) {
  const KitLensShader::Inputs& in = run.in;
  if (!draw.bind({"kitSrc"}, *run.src) || !draw.bind({"kitLens.mask"}, *run.mask) ||
      !draw.bind({"kitLens.soft"}, *run.soft) || !draw.bind({"kitLens.img1"}, *run.img1) ||
      !draw.bind({"kitLens.img2"}, *run.img2) || !draw.bind({"kitLens.blur1"}, *run.blur1) ||
      !draw.bind({"kitLens.blur2"}, *run.blur2)) {
    return false;
  }
  draw.bindTexels("kitLens.pts", in.points, 256);
  draw.set("kitSize", float(run.width), float(run.height));
  draw.set("kitTime", in.time);
  draw.set("kitAmount", in.amount);
  draw.set("kitP", in.p);
  draw.setTracking("kitLens", in.more.data());
  draw.set("kitLens.maskOn", in.maskOn);
  draw.set("kitLens.img1Size", in.imgs[0], in.imgs[1]);
  draw.set("kitLens.img2Size", in.imgs[2], in.imgs[3]);
  draw.set("kitLens.frame", float(run.width), float(run.height));
  draw.set("kitLens.roll", in.pose[0]);
  draw.set("kitLens.yaw", in.pose[1]);
  draw.set("kitLens.pitch", in.pose[2]);
  draw.set("kitLens.bodyOn", in.pose[3]);
  if (run.takesSet) draw.setSettings(in.set);
  return true;
}

PixelBufferRef solid(uint8_t value) {
  auto buffer = PixelBuffer::make(2, 2, PixelFormat::bgra);
  if (!buffer) return nullptr;
  for (int y = 0; y < 2; ++y) std::memset(buffer->row(y), value, 8);
  return buffer;
}

}  // namespace

Picture KitLensShader::run(const Inputs& in, int width, int height) const {
  if (!PixelBuffer::sizeAllowed(width, height) || in.points.size() < 1024) return {};
  const auto device = kitShaderDevice();
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  if (!device || !renderer) return {};
  auto r = std::make_shared<Run>();
  r->width = width;
  r->height = height;
  r->takesSet = takesSet_;
  r->in = in;
  // A picture handed in twice (the camera as its own blurred copy) is drawn once.
  KitPixels pixels(*renderer, RectF(0, 0, width, height), width, height);
  auto whole = [&](const Picture& picture, uint8_t fallback) -> PixelBufferRef {
    if (picture.isEmpty() || !picture.extent().isFinite()) return solid(fallback);
    return pixels.whole(picture);
  };
  r->src = pixels.framed(in.src);
  // An empty mask stands for "everywhere": one small white texture is enough.
  r->mask = in.mask.isEmpty() ? solid(255) : pixels.framed(in.mask);
  r->soft = in.soft.isEmpty() ? r->mask : pixels.framed(in.soft);
  r->img1 = whole(in.img1, 0);
  r->img2 = whole(in.img2, 0);
  r->blur1 = in.blur1.isEmpty() ? r->src : pixels.framed(in.blur1);
  r->blur2 = in.blur2.isEmpty() ? r->src : pixels.framed(in.blur2);
  if (!r->src || !r->mask || !r->soft || !r->img1 || !r->img2 || !r->blur1 || !r->blur2) return {};
  const auto output = kitPooledBuffer(width, height);
  if (!output) return {};
  if (!KitProgram::run(*device, ("lens:" + digest_).toStdString(), glsl_.toStdString(), width, height, output,
                       [r](KitProgram::Draw& draw) { return bindRun(*r, draw); })) {
    return {};
  }
  return Picture::fromBuffer(output);
}

}  // namespace pellavo
