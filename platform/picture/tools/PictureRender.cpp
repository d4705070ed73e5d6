// picture-render: draws a sample picture graph (a studio-like frame with a
// gradient background, a picture-in-picture layer with a rounded mask, border
// and soft shadow, a rotated translucent layer, a blurred inset, a pixellated
// inset, colour controls and a vignette) and writes it as a PNG, so that a
// person can look at what the evaluator makes.
//
//   picture-render OUT.png [--linear] [--threads N] [--width W --height H]

#include "platform/picture/Picture.h"
#include "platform/picture/PictureRenderer.h"

#include <QImage>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

using namespace pellavo;

namespace {

// A synthetic camera: colour bars over a ramp with a grid, opaque.
PixelBufferRef cameraBuffer(int width, int height) {
  auto buffer = PixelBuffer::make(width, height, PixelFormat::bgra);
  if (!buffer) return nullptr;
  static const uint8_t bars[7][3] = {{192, 192, 192}, {0, 192, 192}, {192, 192, 0}, {0, 192, 0},
                                     {192, 0, 192},   {0, 0, 192},   {192, 0, 0}};  // B, G, R
  for (int y = 0; y < height; ++y) {
    uint8_t* row = buffer->row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t* p = row + 4 * x;
      if (y < height * 2 / 3) {
        const auto& bar = bars[x * 7 / width];
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
      } else {
        const auto v = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
        p[0] = p[1] = p[2] = v;
      }
      if (x % 64 == 0 || y % 64 == 0) p[0] = p[1] = p[2] = 255;
      p[3] = 255;
    }
  }
  buffer->setOpaque(true);
  return buffer;
}

Picture sampleFrame(double width, double height) {
  const double unit = std::min(width, height) / 1080;
  const RectF frame(0, 0, width, height);
  const Picture camera = Picture::fromBuffer(cameraBuffer(1280, 720));

  const double angle = 30 * std::numbers::pi / 180;
  const double r = std::hypot(width, height) / 2;
  const Picture background =
      Picture::linearGradient({width / 2 - std::cos(angle) * r, height / 2 - std::sin(angle) * r}, {0.10, 0.12, 0.30, 1},
                              {width / 2 + std::cos(angle) * r, height / 2 + std::sin(angle) * r}, {0.45, 0.10, 0.35, 1})
          .cropped(frame);
  const Picture glow =
      Picture::radialGradient({width * 0.8, height * 0.8}, 0, {1, 0.8, 0.4, 0.5}, 420 * unit, {1, 0.8, 0.4, 0})
          .cropped(frame);

  // Picture-in-picture: the camera filled into a rounded frame with a border and shadow.
  const RectF pip(width * 0.06, height * 0.30, width * 0.50, height * 0.50);
  const double scale = std::max(pip.width() / 1280, pip.height() / 720);
  const Picture placed =
      camera.transformed(AffineTransform::scale(scale, scale)
                             .then(AffineTransform::translation(pip.midX() - 640 * scale, pip.midY() - 360 * scale)))
          .cropped(pip);
  const double radius = 28 * unit;
  const Picture masked = placed.blendedWithMask(Picture::roundedRectangle(pip, radius, {1, 1, 1, 1}), Picture());
  const Picture border = Picture::roundedRectangleStroke(pip, radius, 6 * unit, {1, 1, 1, 0.9});
  const Picture shadow = Picture::roundedRectangle(pip.offsetBy(0, -10 * unit), radius, {0, 0, 0, 0.5})
                             .gaussianBlurred(18 * unit)
                             .cropped(pip.outsetBy(60 * unit));

  // A rotated, translucent, colour-shifted copy.
  const double s2 = 0.28 * width / 1280;
  const Picture rotated = camera.colorControls(0.3, 0.05, 1.2)
                              .transformed(AffineTransform::translation(-640, -360)
                                               .then(AffineTransform::scale(s2, s2))
                                               .then(AffineTransform::rotation(-8 * std::numbers::pi / 180))
                                               .then(AffineTransform::translation(width * 0.78, height * 0.62)))
                              .multipliedAlpha(0.85);

  // Insets: a blurred and a pixellated part of the camera, each in a rounded box.
  const RectF inset1(width * 0.62, height * 0.08, width * 0.15, height * 0.22);
  const RectF inset2(width * 0.80, height * 0.08, width * 0.15, height * 0.22);
  auto fitted = [&](const Picture& p, const RectF& box) {
    const double k = std::max(box.width() / 1280, box.height() / 720);
    return p.transformed(AffineTransform::scale(k, k).then(
                             AffineTransform::translation(box.midX() - 640 * k, box.midY() - 360 * k)))
        .cropped(box);
  };
  const Picture blurred = fitted(camera, inset1).gaussianBlurred(10 * unit).cropped(inset1).blendedWithMask(
      Picture::roundedRectangle(inset1, 16 * unit, {1, 1, 1, 1}), Picture());
  const Picture blocky = fitted(camera, inset2)
                             .pixellated(inset2.center(), 16 * unit)
                             .cropped(inset2)
                             .blendedWithMask(Picture::roundedRectangle(inset2, 16 * unit, {1, 1, 1, 1}), Picture());

  const Picture lowerThird =
      Picture::roundedRectangle(RectF(width * 0.06, height * 0.08, width * 0.5, height * 0.12), 14 * unit,
                                {0.05, 0.05, 0.08, 0.6});

  Picture canvas = glow.compositedOver(background);
  for (const Picture& layer : {shadow, masked, border, rotated, blurred, blocky, lowerThird}) {
    canvas = layer.compositedOver(canvas);
  }
  return canvas.vignetted({width / 2, height / 2}, std::hypot(width, height) / 2, 0.35, 0.6).cropped(frame);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  WorkingSpace space = WorkingSpace::srgb;
  int threads = 0;
  int width = 1920;
  int height = 1080;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> int { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
    if (arg == "--linear") {
      space = WorkingSpace::linear;
    } else if (arg == "--threads") {
      threads = next();
    } else if (arg == "--width") {
      width = next();
    } else if (arg == "--height") {
      height = next();
    } else if (out.empty() && arg.rfind("--", 0) != 0) {
      out = arg;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
      return 2;
    }
  }
  if (out.empty() || !PixelBuffer::sizeAllowed(width, height)) {
    std::fprintf(stderr, "usage: picture-render OUT.png [--linear] [--threads N] [--width W --height H]\n");
    return 2;
  }
  const PictureRenderer renderer(space, threads);
  const Picture picture = sampleFrame(width, height);
  // The second render shows the steady cost (the first one also starts threads and touches fresh memory).
  QImage image;
  double ms[2] = {0, 0};
  for (double& t : ms) {
    const auto start = std::chrono::steady_clock::now();
    image = renderer.renderImage(picture, RectF(0, 0, width, height));
    t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (image.isNull() || !image.save(QString::fromStdString(out), "PNG")) {
    std::fprintf(stderr, "could not write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %dx%d, %s space, %d threads, %.1f ms first render, %.1f ms again\n", out.c_str(), width, height,
              space == WorkingSpace::linear ? "linear" : "sRGB", renderer.threads(), ms[0], ms[1]);
  return 0;
}
