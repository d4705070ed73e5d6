/*
 * Turns figures the caller has already measured into verdicts and derived values. The functions
 * work on their arguments alone and share no state, so they can be called in any order; judgeDrag
 * hands the settling question to settledInTime. The limits are fixed numbers in the code, and a
 * figure exactly on a "less than" limit fails.
 */
#include "diagnostics/editor/BrollLabVerdicts.h"

#include "kits/library/KitSetting.h"

#include <algorithm>
#include <cmath>

namespace pellavo::BrollLab {

double pitchHz(const std::vector<float>& samples, double from, double to) {
  const auto n = int64_t(samples.size());
  const int64_t a = std::clamp(int64_t(from * 48000), int64_t(0), n);
  const int64_t b = std::clamp(int64_t(to * 48000), int64_t(0), n);
  if (b - a <= 1000 || to <= from) return 0;
  int64_t crossings = 0;
  // A sine crosses zero twice per cycle, hence the half below: 880 crossings in one second give
  // 440 Hz. Zero itself counts as positive.
  for (int64_t i = a + 1; i < b; ++i)
    if ((samples[size_t(i - 1)] < 0) != (samples[size_t(i)] < 0)) ++crossings;
  return double(crossings) * 0.5 / (to - from);
}

QSize fittedSize(double width, double height) {
  return {int(std::round(width / 2)) * 2, int(std::round(height / 2)) * 2};
}

QJsonValue offDefaultValue(const KitSetting& setting) {
  // On a slider from 0 to 10 standing at 3 the distances are 3 and 7, so 10 is returned; a tie
  // gives the maximum.
  if (const auto* slider = std::get_if<KitSetting::Slider>(&setting.kind))
    return std::abs(slider->min - setting.number) > std::abs(slider->max - setting.number) ? slider->min : slider->max;
  if (const auto* choice = std::get_if<KitSetting::Choice>(&setting.kind)) {
    const auto count = std::max<qsizetype>(choice->options.size(), 1);
    // Wraps around: with three options, index 2 gives (2 + 1) % 3 = 0.
    return double((qsizetype(setting.number) + 1) % count);
  }
  if (std::holds_alternative<KitSetting::Text>(setting.kind)) return QStringLiteral("LAB");
  if (setting.isColor())
    return setting.color.toUpper() == QLatin1String("#00FF40") ? QStringLiteral("#FF00FF") : QStringLiteral("#00FF40");
  return setting.number <= 0.5 ? 1.0 : 0.0;
}

DragVerdicts judgeDrag(const DragFigures& f) {
  return {f.tiles == 0, f.stallMs < 50, f.viewerFrames >= 20, settledInTime(f.settleMs, f.showsStill)};
}

bool followsBox(const FollowFigures& f) { return f.newFrames >= 8 && f.largestLag < 13; }

bool reusesFrames(const FollowFigures& f) { return f.decoded == 0 && f.viewerFrames >= 40; }

bool undoTookBack(const NRect& beforeDrag, const std::optional<NRect>& beforeUndo,
                  const std::optional<NRect>& afterUndo) {
  if (!afterUndo || !(*afterUndo == beforeDrag)) return false;
  return !beforeUndo || !(*beforeUndo == beforeDrag);
}

double twelveDecibelVolume(const std::vector<float>& startVolumes) {
  double found = -1;
  for (const float v : startVolumes)
    if (std::abs(double(v) - 0.25118864) < 0.01) found = v;
  return found;
}

bool settledInTime(double settleMs, bool showsStill) { return settleMs < 1500 && !showsStill; }

}  // namespace pellavo::BrollLab
