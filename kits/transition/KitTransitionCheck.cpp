// The quality check every accepted transition document is played through:
// exact FROM at the start and TO at the end (also with a face and hands and
// for every extreme setting), a real change halfway, no more than three
// flashes a second, and a 1080p frame cheap enough for a live stream.

#include "kits/transition/KitTransitionItem.h"

#include "kits/shader/KitProgram.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"
#include "support/Localized.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// A quarter of 1080p on each side, so the many renders of one check stay small. Byte arrays
// compared or averaged here hold 480 x 270 x 4 bytes.
constexpr int kWidth = 480, kHeight = 270;
// Mean differences run from 0 to 1, so this is 1.5%. It leaves room for the small change a correct
// shader already shows at 0.001 and 0.999, where the ends are measured.
constexpr double kEndTolerance = 0.015;
// About one step of a colour byte on average, since 1 / 255 is 0.0039.
constexpr double kHalfTolerance = 0.004;

const RectF kRect(0, 0, kWidth, kHeight);

// Switches on the face and both hands together, with the two pinch values at opposite ends, so one
// render covers all the tracked inputs.
KitMore faceAndHands() {
  KitMore m;
  m.mouthOpen = 0.6f;
  m.faceOn = 1;
  m.hand1On = 1;
  m.hand2On = 1;
  m.pinch1 = 1;
  m.pinch2 = 0;
  return m;
}

// Takes the weighted brightness of every fourth pixel, 32400 of the 129600 in a check frame. The
// weights add up to 1, so the result lies between 0 and 1; an empty picture gives 0 and avoids a
// division by zero.
double meanLuminance(const QByteArray& rgba) {
  const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData());
  const qsizetype pixels = rgba.size() / 4;
  double sum = 0;
  qsizetype visited = 0;
  for (qsizetype i = 0; i < pixels; i += 4, ++visited) {
    const uint8_t* q = p + i * 4;
    sum += 0.2126 * q[0] + 0.7152 * q[1] + 0.0722 * q[2];
  }
  return visited ? sum / static_cast<double>(visited) / 255.0 : 0;
}

// Opposite swings of at least 0.1 where the darker side is below 0.8.
int flashSwings(const std::vector<double>& levels) {
  if (levels.empty()) return 0;
  // The reference is the last turning point, not the previous frame, so slow changes add up: 0.20,
  // 0.25, 0.31 counts as one swing at the third level.
  double r = levels[0];
  int direction = 0, count = 0;
  for (size_t i = 1; i < levels.size(); ++i) {
    const double l = levels[i];
    if (std::abs(l - r) >= 0.1 && std::min(r, l) < 0.8) {
      const int now = l > r ? 1 : -1;
      // Only a change of direction counts. 0.2, 0.4, 0.6 is one swing, while 0.2, 0.5, 0.2 is two,
      // which makes one full flash.
      if (now != direction) ++count;
      direction = now;
      r = l;
    } else if (direction == 1 && l > r) {
      // Follows small steps up to the peak, so that a later fall is measured from the peak. The
      // branch below does the same for a trough.
      r = l;
    } else if (direction == -1) {
      r = std::min(r, l);
    }
  }
  return count;
}

// What one choice of settings feeds the shader: the numbers for KitSet and, if there is a text
// setting, the text to draw.
struct Inputs {
  std::vector<float> values;
  std::optional<KitTextAtlas::Request> text;
};

// An empty values object stands for the defaults; a variation passes its own values.
Inputs inputsFor(const std::vector<KitSetting>& settings, const QJsonObject& values) {
  Inputs in;
  const KitSet set = KitSetting::shaderValues(settings, values);
  in.values.assign(set.begin(), set.end());
  if (const auto value = KitSetting::textValue(settings, values)) {
    in.text = KitTextAtlas::Request{value->resolvedText(localized("Sahne")), value->font, value->size};
  }
  return in;
}

}  // namespace

// Thirty steps a second, as in the stream, and at least 8: 0.8 s gives 24, 0.1 s would give 3 and
// is raised to 8. Callers loop from 0 to n inclusive, which is one frame more.
int kitTransitionSamples(double seconds) { return std::max(static_cast<int>(std::round(30 * seconds)), 8); }

int kitTransitionFlashSwings(const std::vector<double>& levels) { return flashSwings(levels); }

// Two opposite swings make a flash, so six swings a second are three flashes. Twelve swings in 2 s
// pass and thirteen do not. Below one second the plain count is compared, so a short transition is
// not judged by a rate projected from a fraction of a second.
bool kitTransitionFlashesTooOften(int swings, double seconds) {
  return seconds >= 1 ? swings / seconds > 6 : swings > 6;
}

// Renders the shader between two test pictures and adds its findings to the report. A finding does
// not stop the later steps, so one run can list several. Errors make parse drop the item, warnings
// do not; without a shader nothing is checked.
void KitTransitionItem::qualityCheck(KitReport& report, Timing timing) const {
  if (!shader) return;
  // Drawn once: every measured render reads the same two pictures.
  auto drawnOnce = [](const Picture& picture) {
    const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
    auto buffer = renderer ? renderer->renderBuffer(picture, kRect) : nullptr;
    // Without a renderer or a buffer the checks go on with the picture as it was passed in.
    return buffer ? Picture::fromBuffer(buffer) : picture;
  };
  // Every channel of TO is lighter than every value of that channel in FROM. The ends are
  // therefore easy to tell apart, and a plain fade rises once and counts as one swing.
  const Picture from = drawnOnce(gradientPicture({0.16, 0.10, 0.08}, {0.42, 0.30, 0.22}, {kWidth, kHeight}, kRect));
  const Picture to = drawnOnce(gradientPicture({0.50, 0.62, 0.78}, {0.80, 0.84, 0.88}, {kWidth, kHeight}, kRect));
  const Inputs defaults = inputsFor(settings, {});
  const int n = kitTransitionSamples(seconds);
  const std::optional<KitTextAtlas::Atlas> atlas =
      shader->usesText ? std::optional(KitTextAtlas::make(defaults.text, kHeight)) : std::nullopt;

  // One measured render at progress t.
  auto render = [&](double t, const Inputs& in, const KitMore& tracked, const std::optional<Picture>& prev) {
    // The exact ends bypass the shader. This is why the end checks below use 0.001 and 0.999: at 0
    // and 1 they would compare a picture with itself.
    if (t <= 0) return renderRGBA(from, kWidth, kHeight, kRect);
    if (t >= 1) return renderRGBA(to, kWidth, kHeight, kRect);
    std::optional<Picture> frame;
    if (video && shader->usesVideo) frame = video->frame(t);
    Picture picture;
    // A shader that takes a video is not run without a frame; FROM stands in for its output.
    if (shader->usesVideo && !frame) {
      picture = from;
    } else {
      // A variation can bring its own text, so the atlas is asked for with the input at hand.
      // KitTextAtlas keeps a cache, which makes repeated requests for the same text and height
      // cheap.
      const auto textAtlas = shader->usesText ? std::optional(KitTextAtlas::make(in.text, kHeight)) : atlas;
      const Picture out = shader->kernel ? shader->kernel(transitionCall(*shader, from, to, prev, frame, kRect, t,
                                                                         t * seconds, p, tracked, tracked, in.values,
                                                                         textAtlas))
                                         : Picture();
      // A missing kernel or an empty result becomes TO. Near progress 0 that differs from FROM, so
      // a shader that draws nothing is reported by the check of the ends.
      picture = out.isEmpty() ? to : out.cropped(kRect);
    }
    return renderRGBA(picture, kWidth, kHeight, kRect);
  };
  const KitMore neutral;

  // 1. The feedback sequence, kept for the flash test.
  std::vector<QByteArray> sequence;
  // Each frame reads the one before it, so these must be rendered in order. The n + 1 results are
  // stored because rendering a single step later, without its predecessor, would give another
  // picture.
  if (shader->feedback) {
    std::optional<Picture> prev;
    for (int i = 0; i <= n; ++i) {
      const QByteArray bytes = render(static_cast<double>(i) / n, defaults, neutral, prev);
      sequence.push_back(bytes);
      QImage image(reinterpret_cast<const uchar*>(sequence.back().constData()), kWidth, kHeight, kWidth * 4,
                   QImage::Format_RGBA8888);
      // QImage only borrows the bytes in the sequence; the copy gives the picture pixels of its
      // own.
      prev = Picture::fromImage(image.copy());
    }
  }

  // 2. Ends.
  const QByteArray fromBytes = renderRGBA(from, kWidth, kHeight, kRect);
  const QByteArray toBytes = renderRGBA(to, kWidth, kHeight, kRect);
  const double d0 = pictureDifference(render(0.001, defaults, neutral, std::nullopt), fromBytes);
  const double d1 = pictureDifference(render(0.999, defaults, neutral, std::nullopt), toBytes);
  if (d0 > kEndTolerance) {
    KitObject::error(report, QStringLiteral("shader"),
                     QStringLiteral("at progress 0 the picture must be exactly FROM(uv); it differs by %1% on average, "
                                    "so the transition would start with a jump")
                         .arg(d0 * 100, 0, 'f', 0));
  }
  if (d1 > kEndTolerance) {
    KitObject::error(report, QStringLiteral("shader"),
                     QStringLiteral("at progress 1 the picture must be exactly TO(uv); it differs by %1% on average, so "
                                    "the transition would end with a jump")
                         .arg(d1 * 100, 0, 'f', 0));
  }

  // 3. Face and hands.
  if (shader->extended && (shader->needsFace || shader->needsHands)) {
    const KitMore sample = faceAndHands();
    // The bounds are the same as without tracking: what follows a face or hand must have faded out
    // at both ends.
    if (pictureDifference(render(0.001, defaults, sample, std::nullopt), fromBytes) > kEndTolerance ||
        pictureDifference(render(0.999, defaults, sample, std::nullopt), toBytes) > kEndTolerance) {
      KitObject::error(report, QStringLiteral("shader"),
                       QStringLiteral("when a face and hands are found, the transition no longer starts exactly on "
                                      "FROM and ends exactly on TO; fade everything that follows them to zero at both "
                                      "ends"));
    }
  }

  // 4. Halfway.
  const QByteArray half = render(0.5, defaults, neutral, std::nullopt);
  // Either comparison is enough for the warning, since half is close to one scene or the other.
  // The document can still be accepted.
  if (pictureDifference(half, fromBytes) < kHalfTolerance || pictureDifference(half, toBytes) < kHalfTolerance) {
    KitObject::warning(report, QStringLiteral("shader"),
                       QStringLiteral("halfway through, the picture is still entirely one of the two scenes; spread "
                                      "the change over the whole duration"));
  }

  // 5. Flashing.
  std::vector<double> levels;
  for (int i = 0; i <= n; ++i) {
    // Both branches give n + 1 levels from progress 0 to 1, so the two plain scenes at the ends
    // are part of the count.
    levels.push_back(meanLuminance(shader->feedback ? sequence[static_cast<size_t>(i)]
                                                    : render(static_cast<double>(i) / n, defaults, neutral,
                                                             std::nullopt)));
  }
  const int swings = flashSwings(levels);
  if (kitTransitionFlashesTooOften(swings, seconds)) {
    KitObject::error(report, QStringLiteral("shader"),
                     QStringLiteral("the whole picture flashes %1 times in %2 s; more than three flashes a second is "
                                    "unsafe for photosensitive viewers")
                         .arg(swings)
                         .arg(kitNumberText(seconds)));
  }

  // 6. Settings variants.
  for (const QJsonObject& variant : KitSetting::variations(settings)) {
    const Inputs in = inputsFor(settings, variant);
    if (pictureDifference(render(0.001, in, neutral, std::nullopt), fromBytes) > kEndTolerance ||
        pictureDifference(render(0.999, in, neutral, std::nullopt), toBytes) > kEndTolerance) {
      KitObject::error(report, QStringLiteral("settings"),
                       QStringLiteral("with ") + KitSetting::variantLabel(variant).join(QString()) +
                           QStringLiteral(" the transition no longer starts on FROM and ends on TO"));
    }
  }

  // 7. Speed.
  if (timing == Timing::timed) costCheck(report);
}

// Judges the cost of one frame in milliseconds. A caller that passes measuredCost skips the
// renders and gets the verdict for that number.
void KitTransitionItem::costCheck(KitReport& report, std::optional<double> measuredCost) const {
  if (!shader) return;
  // The slowest of the defaults and all variations counts, because a user can choose any of them.
  const auto series = [&] {
    const Inputs defaults = inputsFor(settings, {});
    double slowest = renderCost(defaults.values, defaults.text);
    for (const QJsonObject& variant : KitSetting::variations(settings)) {
      const Inputs in = inputsFor(settings, variant);
      slowest = std::max(slowest, renderCost(in.values, in.text));
    }
    return slowest;
  };
  // Gets a first measurement and also the series itself, so that it can measure again before a
  // verdict.
  const double cost = measuredCost ? *measuredCost : kitConfirmedCost(series(), series);
  const QString ms = QString::number(cost, 'f', 0);
  // Tested from the highest limit down, so at most one message is added. Between 8 and 25 ms the
  // frame is called heavy, above 25 it is near the 33 ms that 30 frames a second allow. The limits
  // see the unrounded cost: 25.4 is above 25 although the message says 25.
  if (cost > kKitRefusedFrameMs) {
    KitObject::error(report, QStringLiteral("shader"),
                     QStringLiteral("one 1080p frame takes %1 ms on this computer; that would freeze a live stream on "
                                    "any computer. Read the pictures fewer times per pixel")
                         .arg(ms));
  } else if (cost > 25) {
    KitObject::warning(report, QStringLiteral("shader"),
                       QStringLiteral("one 1080p frame takes %1 ms on this computer; a stream runs at 30 frames a "
                                      "second, so this will stutter even here. Allowed, and users on slower computers "
                                      "are told, but make it cheaper if you can")
                           .arg(ms));
  } else if (cost > 8) {
    KitObject::warning(report, QStringLiteral("shader"),
                       QStringLiteral("one 1080p frame takes %1 ms on this computer; that is heavy for a live stream "
                                      "on an older computer")
                           .arg(ms));
  }
}

}  // namespace pellavo
