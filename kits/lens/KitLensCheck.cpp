// The lens quality check: the lens rendered over the placeholder camera at a
// quarter size per side for the design tests, and at 1080p for its cost.

#include "kits/lens/KitLensItem.h"

#include "kits/shader/KitProgram.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QImage>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace pellavo {

namespace {

// The findings below are all filed under this one path of the report.
const QString kPath = QStringLiteral("shader");

// The picture at a quarter size per side as 480 × 270 RGBA bytes (sRGB).
QByteArray testRender(const Picture& picture) {
  // Without a renderer, or with an image of the wrong size, the buffer comes back full of zeros.
  // Its length is the same either way, so two results can always be compared byte by byte.
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  QByteArray out(480 * 270 * 4, '\0');
  if (!renderer) return out;
  const QImage image = renderer->renderImage(picture.transformed(AffineTransform::scale(0.25, 0.25)),
                                             RectF(0, 0, 480, 270))
                           .convertToFormat(QImage::Format_RGBA8888);
  if (image.width() != 480 || image.height() != 270) return out;
  // A row is 480 pixels of 4 bytes, 1920 in all. Copying row by row keeps the result tightly
  // packed whatever row length the image uses.
  for (int y = 0; y < 270; ++y) std::memcpy(out.data() + y * 1920, image.constScanLine(y), 1920);
  return out;
}

// The share of pixels, 0 to 1, whose red, green and blue add up to 11 or less out of 765. Alpha is
// not looked at, and an empty buffer counts as not dark.
double darkShare(const QByteArray& rgba) {
  const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData());
  const qsizetype pixels = rgba.size() / 4;
  if (pixels == 0) return 0;
  qsizetype dark = 0;
  for (qsizetype i = 0; i < pixels; ++i) {
    if (int(p[4 * i]) + p[4 * i + 1] + p[4 * i + 2] <= 11) ++dark;
  }
  return double(dark) / double(pixels);
}

}  // namespace

// Averages the difference of the three colour channels, leaving out alpha, on a scale of 0 to 1.
// If each pixel differs by 51 in red alone, the result is 51 / (3 × 255), about 0.067. Buffers
// that are empty or of different length give 0, the same as equal pictures.
double meanColorDifference(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return 0;
  const auto* pa = reinterpret_cast<const uint8_t*>(a.constData());
  const auto* pb = reinterpret_cast<const uint8_t*>(b.constData());
  const qsizetype pixels = a.size() / 4;
  double sum = 0;
  for (qsizetype i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) sum += std::abs(int(pa[4 * i + c]) - int(pb[4 * i + c]));
  }
  return sum / (3.0 * double(pixels) * 255.0);
}

// Allows an average difference of 1.5%. The message rounds to whole percents, so 0.016 is reported
// as 2%.
void lensCheckUntouched(double d0, KitReport& report) {
  if (d0 > 0.015) {
    KitObject::error(report, kPath,
                     QStringLiteral("at amount 0 the picture must be the camera untouched; it differs by %1% on "
                                    "average. Mix your result with PIC(uv) by `amount`, so the user's slider fades "
                                    "the lens in")
                         .arg(std::lround(d0 * 100)));
  }
}

void lensCheckVisible(double d1, KitReport& report) {
  // 0.004 is about one step of 255 on average. This is only a warning, since a lens may have
  // little to show on this picture.
  if (d1 < 0.004) {
    KitObject::warning(report, kPath,
                       QStringLiteral("at amount 1 the picture is almost unchanged on the stand-in camera; the lens "
                                      "may be doing nothing"));
  }
}

void lensCheckMoving(double early, double late, KitReport& report) {
  // The first condition leaves out lenses that hardly move at the start, which have no motion to
  // lose. With an early change of 0.02, a late change below 0.003 is reported.
  if (early > 0.002 && late < early * 0.15) {
    KitObject::error(report, kPath,
                     QStringLiteral("the lens moves in its first seconds but is frozen half an hour in: something "
                                    "sine-based is fed with `time`, and loses precision when time is large. Use "
                                    "kitRand(index, floor(time * N)) for stepped randomness, and fract(time * speed) "
                                    "or sin(time * speed) alone (not multiplied into big numbers) for motion"));
  }
}

void lensCheckDark(double dark, double d1, KitReport& report) {
  // More than 97% of the pixels must be dark. The second condition spares a lens whose normal
  // picture already differs from the camera almost completely.
  if (dark > 0.97 && d1 < 0.9) {
    KitObject::warning(report, kPath,
                       QStringLiteral("with no face, no hands and no person mask the picture goes black; a lens must "
                                      "still show the camera when nothing is found (check faceOn, hand1On and "
                                      "k.maskOn)"));
  }
}

void lensCheckCost(double cost, KitReport& report) {
  // Rounded for the messages only; the limits use the exact cost, so 25.3 ms gets the stronger
  // warning but reads as 25 ms. The limits are tried from the highest down, so one cost gives at
  // most one finding.
  const long ms = std::lround(cost);
  if (cost > kKitRefusedFrameMs) {
    KitObject::error(report, kPath,
                     QStringLiteral("one 1080p frame takes %1 ms on this computer; that would freeze the camera on "
                                    "any computer. Read the pictures fewer times per pixel")
                         .arg(ms));
  } else if (cost > 25) {
    KitObject::warning(report, kPath,
                       QStringLiteral("one 1080p frame takes %1 ms on this computer; a lens is on for the whole "
                                      "stream, so this will stutter even here")
                           .arg(ms));
  } else if (cost > 8) {
    KitObject::warning(report, kPath,
                       QStringLiteral("one 1080p frame takes %1 ms on this computer; that is heavy for a lens on an "
                                      "older computer")
                           .arg(ms));
  }
}

// Renders the lens at chosen times and amounts, compares the small pictures with the camera and
// with each other, and passes the numbers to the checks above, which write to the report. Returns
// the cost of one frame in milliseconds, either the one given or the one measured here.
double KitLensItem::qualityCheck(const Picture& camera, const LensTrack::Result& tracked,
                                 const std::optional<Picture>& mask, KitReport& report,
                                 std::optional<double> measuredCost) const {
  const RectF frame(0, 0, 1920, 1080);
  // Cut to exactly 1920 × 1080, so that a quarter of it fills the 480 × 270 test picture.
  const Picture cam = camera.cropped(frame);
  const KitSet set = KitSetting::shaderValues(settings, QJsonObject());
  const std::vector<float> values(set.begin(), set.end());
  // Holds the camera, tracking, mask and settings fixed, so two renders differ only by time and
  // amount.
  const auto at = [&](double t, double a) { return apply(cam, tracked, mask, values, t, a); };
  const QByteArray ref = testRender(cam);

  // An amount of 0.001 is as good as 0 for a lens that mixes by it: a channel moves by at most
  // 0.001 × 255, about a quarter of a step.
  const double d0 = meanColorDifference(testRender(at(1801.3, 0.001)), ref);
  lensCheckUntouched(d0, report);
  // Kept because it serves twice: against the camera for visibility, and as the first picture of
  // the late pair.
  const QByteArray full = testRender(at(1801.3, 1));
  const double d1 = meanColorDifference(full, ref);
  lensCheckVisible(d1, report);
  // Both pairs are 0.6 seconds apart, one near the start and one half an hour in, so a lens with
  // steady motion should change by a similar amount in each.
  const double early = meanColorDifference(testRender(at(1.3, 1)), testRender(at(1.9, 1)));
  const double late = meanColorDifference(full, testRender(at(1801.9, 1)));
  lensCheckMoving(early, late, report);
  // The same time and amount as the full picture, but with nothing tracked and no mask, as when
  // nobody is in view.
  const QByteArray resting = testRender(apply(cam, restingLensTrack(), std::nullopt, values, 1801.3, 1));
  lensCheckDark(darkShare(resting), d1, report);

  // The kernel runs when the lens is applied, so the lens's time is the
  // application and the render together; the camera's own render is taken off.
  if (measuredCost) {
    // A cost known beforehand replaces the timing only; the picture checks have already run.
    lensCheckCost(*measuredCost, report);
    return *measuredCost;
  }
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  auto target = PixelBuffer::make(1920, 1080, PixelFormat::bgra);
  // Stays 0 when there is no renderer or target, and then no finding about cost is made.
  double cost = 0;
  if (renderer && target) {
    // The picture has to be made inside the timed stretch, which is why a function is passed
    // instead of a finished picture.
    const auto best = [&](const std::function<Picture()>& make) {
      double shortest = 1e9;
      for (int k = 0; k < 4; ++k) {
        const double start = MediaClock::now();
        renderer->render(make(), *target, {0, 0});
        const double took = MediaClock::now() - start;
        // The first of the four runs only warms things up and is not counted. The shortest of the
        // other three is the one least disturbed by other work.
        if (k > 0) shortest = std::min(shortest, took);
      }
      return shortest;
    };
    const auto series = [&] {
      const double lensTime = best([&] { return at(1801.3, 1); });
      const double camTime = best([&] { return cam; });
      // Seconds become milliseconds: 0.021 for the lens and 0.004 for the camera alone give 17.
      // Timing noise can make the difference negative, so it stops at 0.
      return std::max(0.0, (lensTime - camTime) * 1000);
    };
    // Takes a first measurement and the function itself, so that the measurement can be repeated.
    cost = kitConfirmedCost(series(), series);
  }
  lensCheckCost(cost, report);
  return cost;
}

}  // namespace pellavo
