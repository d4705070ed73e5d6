// The quad renderer builds rows in 16-bit fixed point; the float loops it
// replaced stay as the reference. Each case is drawn both ways over a target
// full of stale bytes and must agree within one level on every channel of
// every pixel, and exactly on most.

#include "platform/picture/BandWorkers.h"
#include "engine/compositor/QuadParityCases.h"
#include "engine/compositor/QuadRenderer.h"
#include "engine/compositor/tests/QuadDrawFloat.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace pellavo {
namespace {

// Builds a premultiplied BGRA picture from its coordinates alone, so each run sees the same bytes.
// Alpha is chosen first and every colour is scaled by a / 255, which keeps it at or below alpha:
// at x = 2, y = 1 alpha is 74 + 11 = 85 and blue is 85 * 18 / 255 = 6.
PixelBufferRef parityPicture(int w, int h, bool opaque, bool clearWithColour = false) {
  auto b = PixelBuffer::make(w, h, PixelFormat::bgra);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b->row(y) + 4 * x;
      int a = opaque ? 255 : (x * 37 + y * 11) % 256;
      // Clears every third diagonal, so clear and covered texels sit side by side within a row.
      if (clearWithColour && (x + y) % 3 == 0) a = 0;
      p[3] = static_cast<uint8_t>(a);
      p[0] = static_cast<uint8_t>(a * ((x * 9) % 256) / 255);
      p[1] = static_cast<uint8_t>(a * ((y * 13) % 256) / 255);
      p[2] = static_cast<uint8_t>(a * ((x * y) % 256) / 255);
      if (a == 0 && clearWithColour) p[2] = 200;  // not valid premultiplied, but seen in the wild
    }
  b->setOpaque(opaque);
  return b;
}

Quad paritySolid(std::array<float, 4> color, RectF clip, float opacity = 1) {
  Quad q;
  q.source = Quad::Solid{color};
  q.clip = clip;
  q.opacity = opacity;
  return q;
}

// Width and height are read before the buffer is moved into the source, since b may hold nothing
// afterwards.
Quad parityPlaced(PixelBufferRef b, AffineTransform place, RectF clip, float opacity = 1) {
  Quad q;
  q.width = b->width();
  q.height = b->height();
  q.source = Quad::Buffer{std::move(b)};
  q.place = place;
  q.clip = clip;
  q.opacity = opacity;
  return q;
}

struct Case {
  std::string name;
  QuadPlan plan;
};

// Builds the plans for one target size. In each plan written out here the first quad is opaque and
// covers the whole target, so no stale byte has a reason to survive in either drawing.
std::vector<Case> cases(int w, int h) {
  const RectF all(0, 0, w, h);
  const Quad backdrop = paritySolid({0.3f, 0.1f, 0.2f, 1}, all);
  // At 61×37 the photo is 30×18 and the opaque picture 55×33. Shifted by (3, 2), the latter leaves
  // a border of three columns and two rows where the backdrop shows.
  const auto photo = parityPicture(w / 2, h / 2, false), opaque = parityPicture(w - 6, h - 4, true);
  const auto holes = parityPicture(w / 2, h / 2, false, true);
  auto shift = [](double x, double y) { return AffineTransform::translation(x, y); };
  auto scaled = [](double s, double x, double y) {
    return AffineTransform::scale(s, s).then(AffineTransform::translation(x, y));
  };
  std::vector<Case> out;
  auto add = [&](std::string name, std::vector<Quad> quads) { out.push_back({std::move(name), QuadPlan{std::move(quads)}}); };
  add("opaque solid", {paritySolid({0.2f, 0.7f, 0.4f, 1}, all)});
  add("opaque picture alone (copied)", {backdrop, parityPlaced(opaque, shift(3, 2), all)});
  add("opaque picture under a later quad", {backdrop, parityPlaced(opaque, shift(3, 2), all),
                                            paritySolid({0, 0, 0.4f, 0.4f}, RectF(w * 0.3, h * 0.2, w * 0.3, h * 0.5))});
  // The opaque picture hides the photo completely: at 61×37 the photo spans 1 to 40 across, the
  // opaque picture 0.5 to 58.25. Only the backdrop still shows, around the rim.
  add("opaque picture scaled over hidden quads", {backdrop, parityPlaced(photo, scaled(1.3, 1, 1), all),
                                                  parityPlaced(opaque, scaled(1.05, 0.5, 0.5), all)});
  add("half alpha solid", {backdrop, paritySolid({0.25f, 0.25f, 0.1f, 0.5f}, RectF(5, 4, w - 10, h - 8))});
  add("zero alpha solid", {backdrop, paritySolid({0, 0, 0, 0}, all)});
  add("clear texels holding colour", {backdrop, parityPlaced(holes, shift(4, 3), all)});
  add("picture with alpha, own size", {backdrop, parityPlaced(photo, shift(7, 5), all)});
  add("opacity below 1, own size", {backdrop, parityPlaced(photo, shift(7, 5), all, 0.55f)});
  add("opacity below 1, solid", {backdrop, paritySolid({0.9f, 0.8f, 0.1f, 1}, RectF(2, 2, w / 2, h / 2), 0.3f)});
  // At 61×37 the clip runs from 7.3 to 27.85 across and 5.6 to 15.5 up, inside the photo on all
  // four sides, so each edge cuts through pixels that the picture itself fills.
  add("fractional clip edges", {backdrop, parityPlaced(photo, shift(7, 5), RectF::fromEdges(7.3, 5.6, w * 0.45 + 0.4, h * 0.4 + 0.7))});
  add("scaled up, filtered", {backdrop, parityPlaced(photo, scaled(1.7, 2.3, 1.6), all)});
  add("scaled down, filtered", {backdrop, parityPlaced(opaque, scaled(0.37, 4.5, 3.25), all, 0.8f)});
  // Brings the photo's middle to the origin, turns it there and moves it to the middle of the
  // target. The order matters: turning first would swing the photo around its corner.
  add("turned, antialiased edges", {backdrop, parityPlaced(photo, AffineTransform::translation(-w / 4.0, -h / 4.0)
                                                                .then(AffineTransform::rotation(0.5))
                                                                .then(AffineTransform::translation(w / 2.0, h / 2.0)),
                                                     all)});
  {
    // Rounding can add up from blend to blend, so a deep stack is a harder test of the one-level
    // limit than a single quad. Even steps add a scaled picture, odd ones a translucent solid
    // inset by i on the left and right.
    std::vector<Quad> layers{backdrop};
    for (int i = 0; i < 12; ++i)
      layers.push_back(i % 2 ? paritySolid({0.05f * i, 0.02f, 0.3f, 0.45f}, RectF(i, i * 0.5, w - 2 * i, h - i), 0.9f)
                             : parityPlaced(photo, scaled(1.1 + 0.1 * i, i * 0.7, i * 0.3), all, 0.7f));
    add("thirteen layers over one another", std::move(layers));
  }
  for (auto& c : quadParityCases(w, h)) add("shared: " + c.name.toStdString(), std::move(c.plan.quads));
  return out;
}

TEST(QuadParity, FixedPointRowsMatchTheFloatLoopsWithinOneLevel) {
  BandWorkers& workers = BandWorkers::forThreads(2);
  for (auto [w, h] : {std::pair{61, 37}, {160, 90}}) {
    for (const Case& c : cases(w, h)) {
      SCOPED_TRACE(c.name + " at " + std::to_string(w) + "×" + std::to_string(h));
      // The two targets start with different garbage. A byte that neither renderer writes would
      // differ by 0xA5 - 0x5A = 75 and fail the limit, whereas equal fillings would hide it.
      auto fixed = PixelBuffer::make(w, h, PixelFormat::bgra), reference = PixelBuffer::make(w, h, PixelFormat::bgra);
      for (int y = 0; y < h; ++y) {
        std::fill(fixed->row(y), fixed->row(y) + 4 * w, 0x5A);
        std::fill(reference->row(y), reference->row(y) + 4 * w, 0xA5);
      }
      // A failed ASSERT leaves the whole test, so the sizes and cases after it do not run; the
      // EXPECTs further down let the loop go on.
      ASSERT_TRUE(QuadRenderer::draw(c.plan, *fixed, w, h, workers));
      ASSERT_TRUE(testing::drawQuadsInFloat(c.plan, *reference, w, h, workers));
      int worst = 0, wx = 0, wy = 0, differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w; ++x) {
          const int d = std::abs(fixed->row(y)[x] - reference->row(y)[x]);
          differing += d != 0;
          // Strictly greater, so the position reported is the first one with the largest
          // difference. x counts bytes, hence x / 4 for the pixel.
          if (d > worst) worst = d, wx = x / 4, wy = y;
        }
      EXPECT_LE(worst, 1) << "at " << wx << ", " << wy;
      // Off by one only where the float result lies next to a rounding step.
      EXPECT_LE(differing, 4 * w * h / 50) << differing << " channels differ";
    }
  }
}

// A real clip's picture: the ffmpeg tool's moving test card through the
// H.264 encoder and back, as 4:2:0 in studio range.
PixelBufferRef decodedClipFrame(int w, int h) {
  // The directory and the clip in it are deleted when the function returns, so the frame is copied
  // into a buffer of its own.
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
  QProcess encode;
  encode.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w).arg(h),
                "-frames:v", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip});
  // Each wait blocks for at most a minute. A tool that does not start, takes too long or exits
  // with an error gives a null frame, which the caller has to check.
  if (!encode.waitForFinished(60000) || encode.exitCode() != 0) return nullptr;
  QProcess decode;
  // The filter counts frames from 0, so n = 2 is the last of the three encoded. The backslash
  // keeps ffmpeg from taking the comma as the end of the filter.
  decode.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-i", clip, "-vf", "select=eq(n\\,2)", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                "nv12", "-"});
  if (!decode.waitForFinished(60000) || decode.exitCode() != 0) return nullptr;
  const QByteArray bytes = decode.readAllStandardOutput();
  // NV12 holds w * h luma bytes and half as many chroma bytes, 86400 for 320×180. Any other length
  // means the rows below could not be found by plain arithmetic. Both w and h must be even.
  if (bytes.size() != w * h * 3 / 2) return nullptr;
  auto b = PixelBuffer::make(w, h, PixelFormat::nv12Video,
                             ColorTags{ColorMatrix::bt709, ColorPrimaries::bt709, ColorTransfer::bt709});
  const auto* from = reinterpret_cast<const uint8_t*>(bytes.constData());
  // The tool's rows are packed without gaps while the buffer has its own row stride, so rows are
  // copied one at a time. Chroma rows are also w bytes long, a pair for every two columns, but
  // there are only h / 2 of them.
  for (int y = 0; y < h; ++y) std::memcpy(b->plane(0) + y * b->bytesPerRow(0), from + y * w, static_cast<size_t>(w));
  for (int y = 0; y < h / 2; ++y)
    std::memcpy(b->plane(1) + y * b->bytesPerRow(1), from + w * h + y * w, static_cast<size_t>(w));
  return b;
}

// The program's clip as the studio draws it (shrunk to three quarters, at a
// fraction of a pixel, at full and partial opacity, over the pattern's
// backdrop) in fixed point and through the float loops: one level at most.
TEST(QuadParity, AClipFrameInFixedPointMatchesTheFloatConversionWithinOneLevel) {
  const int cw = 320, ch = 180;
  const PixelBufferRef frame = decodedClipFrame(cw, ch);
  // Without a working ffmpeg this test fails; it is not skipped.
  ASSERT_TRUE(frame) << "the ffmpeg tool could not make a clip";
  BandWorkers& workers = BandWorkers::forThreads(2);
  const int w = 260, h = 150;
  const RectF all(0, 0, w, h);
  for (float opacity : {1.0f, 0.63f}) {
    // At 0.75 the frame is 240×135 and fits the target, at 0.4 it shrinks to 128×72, and at 1.3 it
    // is 416×234 and gets cut by the clip.
    for (double scale : {0.75, 0.4, 1.3}) {
      SCOPED_TRACE("opacity " + std::to_string(opacity) + ", scale " + std::to_string(scale));
      Quad clip;
      clip.width = cw;
      clip.height = ch;
      clip.source = Quad::Buffer{frame};
      clip.place = AffineTransform::scale(scale, scale).then(AffineTransform::translation(6.5, 3.25));
      clip.clip = all;
      clip.opacity = opacity;
      const QuadPlan plan{{paritySolid({0.3f, 0.1f, 0.2f, 1}, all), clip}};
      auto fixed = PixelBuffer::make(w, h, PixelFormat::bgra), reference = PixelBuffer::make(w, h, PixelFormat::bgra);
      ASSERT_TRUE(QuadRenderer::draw(plan, *fixed, w, h, workers));
      ASSERT_TRUE(testing::drawQuadsInFloat(plan, *reference, w, h, workers));
      int worst = 0, differing = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w; ++x) {
          const int d = std::abs(fixed->row(y)[x] - reference->row(y)[x]);
          differing += d != 0;
          worst = std::max(worst, d);
        }
      EXPECT_LE(worst, 1);
      // Five channels in a hundred may be off by one here, 7800 of 156000, against two in a
      // hundred for the cases above.
      EXPECT_LE(differing, 4 * w * h / 20) << differing << " channels differ";
    }
  }
}

}  // namespace
}  // namespace pellavo
