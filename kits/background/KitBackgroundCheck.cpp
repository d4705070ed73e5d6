/*
 * Judges a background by rendering it at a few fixed moments over a made-up sound and comparing
 * quarter-size bitmaps of the results. simulatedSpectrum depends on nothing but its arguments, so
 * repeated checks hear the same sound, and simulatedRequest wraps it into a full-size request.
 * kitBackgroundQualityCheck sends these through one player, first for the looks and then, unless
 * the caller already has a cost, for the timing. Findings are added to the report as they turn up;
 * a background that draws nothing at the first moment ends the check at once.
 */
#include "kits/background/KitBackgroundCheck.h"

#include "kits/background/KitBackgroundPlayer.h"
#include "kits/shader/KitProgram.h"
#include "platform/MediaClock.h"
#include "platform/picture/PictureRenderer.h"
#include "engine/frames/SharedCI.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace pellavo {

namespace {

// A quarter of kFrame on each side, matching the 0.25 scale in smallBitmap; change the three
// together.
constexpr int kSmallWidth = 480;
constexpr int kSmallHeight = 270;
const RectF kFrame(0, 0, 1920, 1080);

// The render drawn at a quarter size into RGBA bytes; all zero without one.
QByteArray smallBitmap(const std::optional<Picture>& picture) {
  QByteArray out(kSmallWidth * kSmallHeight * 4, '\0');
  // A missing or failed render still yields a bitmap of the full small size, so callers can
  // compare it without a special case.
  if (!picture) return out;
  const auto renderer = SharedCI::shared().context(SharedCI::Space::srgb);
  auto buffer = PixelBuffer::make(kSmallWidth, kSmallHeight, PixelFormat::bgra);
  const Picture small = picture->transformed(AffineTransform::scale(0.25, 0.25));
  if (!renderer || !buffer || !renderer->render(small, *buffer, {0, 0})) return out;
  auto* to = reinterpret_cast<uint8_t*>(out.data());
  for (int y = 0; y < kSmallHeight; ++y) {
    const uint8_t* row = buffer->row(y);
    for (int x = 0; x < kSmallWidth; ++x, to += 4, row += 4) {
      to[0] = row[2];
      to[1] = row[1];
      to[2] = row[0];
      to[3] = row[3];
    }
  }
  return out;
}

}  // namespace

// The beat is a sine with its negative half cut off, raised to the sixth power: a short spike
// every 2π / 2.6, about 2.4 seconds. At t = 4.3 the sine is negative and the pulse 0; at 5.4 it is
// about 0.97, so the first two moments of the quality check also differ in onset, 0 against 0.78.
// When not playing, the values stay 0 and the spectrum keeps its 48 entries.
SimulatedSound simulatedSpectrum(bool playing, double t) {
  SimulatedSound out;
  if (!playing) return out;
  const double pulse = std::pow(std::max(std::sin(2.6 * t), 0.0), 6);
  for (int i = 0; i < 48; ++i) {
    const double f = i / 47.0;
    // The swaying factor lies between 0.1 and 1, on a slope falling from 0.75 at the first entry
    // to 0.25 at the last. The beat adds up to 0.25 at the first and nothing at the last, so the
    // first entry peaks at 0.25 + 0.75 = 1.
    const double v = (1 - f) * 0.25 * pulse + (0.45 * std::sin(9 * f + (3 * f + 1.5) * t) + 0.55) * (0.75 - 0.5 * f);
    out.spectrum[static_cast<size_t>(i)] = static_cast<float>(v >= 1 ? 1.0 : v < 0 ? 0.0 : v);
  }
  out.bands = {out.spectrum[2], out.spectrum[12], out.spectrum[26], out.spectrum[42]};
  // Stays between 0.05 and 0.85: 0.35 plus or minus 0.3, and at most 0.2 from the beat.
  out.level = static_cast<float>(0.2 * pulse + 0.35 + 0.3 * std::sin(1.3 * t) * std::sin(0.7 * t));
  out.onset = static_cast<float>(0.8 * pulse);
  return out;
}

// Each test returns, so a cost yields at most one finding and the highest limit has to be tested
// first. The comparisons are strict, and the text shows whole milliseconds: 6.3 is reported as 6
// ms.
std::optional<KitIssue> kitBackgroundCostFinding(double cost) {
  const QString ms = QString::number(cost, 'f', 0);
  if (cost > kKitRefusedFrameMs) {
    return KitIssue{KitIssue::Level::error, QStringLiteral("shader"),
                    QStringLiteral("one 1080p frame takes %1 ms on this computer; that would freeze the stream on any "
                                   "computer. Compute at a lower `resolution`, or do less per pixel")
                        .arg(ms)};
  }
  if (cost > 20) {
    return KitIssue{KitIssue::Level::warning, QStringLiteral("shader"),
                    QStringLiteral("one 1080p frame takes %1 ms on this computer; a background is drawn on every frame "
                                   "of the stream, so this will stutter even here. A soft picture can be computed "
                                   "small: \"resolution\": 360")
                        .arg(ms)};
  }
  if (cost > 6) {
    return KitIssue{KitIssue::Level::warning, QStringLiteral("shader"),
                    QStringLiteral("one 1080p frame takes %1 ms on this computer; that is heavy for a background on an "
                                   "older computer. Try a lower `resolution`")
                        .arg(ms)};
  }
  return std::nullopt;
}

AudioAnalyzer::Bands simulatedBands(bool playing, double t) {
  const SimulatedSound sound = simulatedSpectrum(playing, t);
  AudioAnalyzer::Bands b;
  b.b = sound.bands;
  b.level = sound.level;
  b.onset = sound.onset;
  for (size_t i = 0; i < b.spectrum.size() && i < sound.spectrum.size(); ++i) b.spectrum[i] = sound.spectrum[i];
  return b;
}

KitBackgroundPlayer::Request simulatedRequest(const KitBackgroundItem& item, double t, bool playing,
                                              std::vector<float> settings, const RGBA& base, const RGBA& accent) {
  const SimulatedSound sound = simulatedSpectrum(playing, t);
  KitBackgroundPlayer::Request r;
  r.clocked = true;
  r.spectrum = sound.spectrum;
  r.settings = std::move(settings);
  r.rect = kFrame;
  r.time = t;
  r.speed = item.speed;
  r.base = base;
  r.accent = accent;
  r.bands = sound.bands;
  r.level = sound.level;
  r.onset = sound.onset;
  return r;
}

double kitBackgroundQualityCheck(const KitBackgroundItem& item, KitReport& report,
                                 const std::optional<std::vector<float>>& settings,
                                 std::optional<double> measuredCost) {
  std::vector<float> vector;
  // Settings from the caller win even when the vector is empty; the item's own are worked out only
  // when none were handed in.
  if (settings) {
    vector = *settings;
  } else if (!item.settings.empty()) {
    const KitSet set = KitSetting::shaderValues(item.settings, QJsonObject());
    vector.assign(set.begin(), set.end());
  }
  KitBackgroundPlayer player;
  auto render = [&](double t, const RGBA& base, const RGBA& accent) {
    return player.render(item, simulatedRequest(item, t, true, vector, base, accent));
  };
  auto at = [&](double t) { return render(t, item.base, item.accent); };

  const auto first = at(4.3);
  if (!first) {
    KitObject::error(report, QStringLiteral("shader"), QStringLiteral("nothing was drawn"));
    return 0;
  }
  const QByteArray a = smallBitmap(first);
  int lowest = 765, highest = 0;
  for (qsizetype i = 0; i < a.size(); i += 4) {
    const int sum = uint8_t(a[i]) + uint8_t(a[i + 1]) + uint8_t(a[i + 2]);
    lowest = std::min(lowest, sum);
    highest = std::max(highest, sum);
  }
  // The sums run from 0 to 765 and leave out alpha. Darkest and brightest sums of 300 and 308
  // still count as flat, 300 and 309 do not.
  if (highest - lowest <= 8) {
    KitObject::warning(report, QStringLiteral("shader"),
                       QStringLiteral("the picture is one flat color at 4 seconds (with sound playing); a background "
                                      "should show something on its own"));
  }
  const double early = frameDifference(a, smallBitmap(at(5.4))).difference;
  if (early < 0.0006) {
    KitObject::warning(report, QStringLiteral("shader"),
                       QStringLiteral("the picture does not change between two moments a second apart; a background "
                                      "should move (use `time`, or `k.phase` to follow the sound)"));
  }
  // The same 1.1 second step as above, 1800 seconds later, so the two differences are comparable.
  // With an early difference of 0.02, a late one under 0.003 counts as frozen. At 0.002 or less
  // early on, there is too little movement to judge by ratio.
  const double late = frameDifference(smallBitmap(at(1804.3)), smallBitmap(at(1805.4))).difference;
  if (early > 0.002 && late < 0.15 * early) {
    KitObject::error(report, QStringLiteral("shader"),
                     QStringLiteral("the background moves in its first seconds but is frozen half an hour in: "
                                    "something sine-based is fed with `time` and loses precision when time is large. "
                                    "Use kitRand(index, floor(time * N)) for stepped randomness, and keep what goes "
                                    "into sin() or fract() small"));
  }
  const RGBA testBase{16.0 / 255, 36.0 / 255, 58.0 / 255, 1};
  const RGBA testAccent{61.0 / 255, 224.0 / 255, 160.0 / 255, 1};
  // Drawn at 4.3 again, the moment of the first bitmap, so time and sound are equal and the
  // colours are the only input that changed.
  if (frameDifference(a, smallBitmap(render(4.3, testBase, testAccent))).difference < 0.004) {
    KitObject::warning(report, QStringLiteral("colors"),
                       QStringLiteral("changing the user's two colors does not change the picture: read k.base and "
                                      "k.accent, so the background fits any scene"));
  }
  if (measuredCost) {
    if (auto finding = kitBackgroundCostFinding(*measuredCost)) report.issues.push_back(*finding);
    return *measuredCost;
  }
  // The plain path finishes its GPU work inside the render call, so the
  // whole call is timed, as for strands: one untimed warm-up, best of three.
  at(6.1);
  const auto series = [&] {
    double best = std::numeric_limits<double>::infinity();
    // Three different moments, because a picture may be kept while the clock stands still, and a
    // repeated time might then measure no drawing. The minimum discards runs slowed by other work.
    for (double t : {6.13, 6.16, 6.19}) {
      const double start = MediaClock::now();
      at(t);
      best = std::min(best, MediaClock::now() - start);
    }
    return best * 1000;
  };
  const double cost = kitConfirmedCost(series(), series);
  // Written as a negation so that NaN also returns 0; a test for `cost < 0` would let it through.
  if (!(cost >= 0)) return 0;
  if (auto finding = kitBackgroundCostFinding(cost)) report.issues.push_back(*finding);
  return cost;
}

}  // namespace pellavo
