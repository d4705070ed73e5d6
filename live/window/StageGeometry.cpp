/*
 * Computes the stage column's sizes from the window's width and height, and the resolution line
 * from the planned renditions. deskCardWidth() tries widths through deskHeight(), whose result is
 * what liveStageHeight() takes as `desk`.
 */
#include "live/window/StageGeometry.h"

#include "live/golive/LiveCenter.h"
#include "live/golive/PlatformAccount.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

double deskHeight(double c, double w, const DeskContents& contents) {
  double d = std::round(c * 9 / 16) + 38 + 44 + 10;
  const int n = contents.guests;
  if (n > 0) {
    // Guests share the width left after margins and gaps. With w = 600, c = 176 and two guests,
    // 275 is capped to 200; the 112 floor comes last and wins.
    double g = std::floor((w - 40 - 10.0 * (n - 1)) / n);
    g = std::min(g, c + 24);
    g = std::max(g, 112.0);
    d += std::round(g * 9 / 16) + 38 + 6 + 24 + 6;
  }
  d += 58.0 * contents.failedRows;
  if (contents.syncSuggestion) d += 58;
  return d;
}

double deskCardWidth(double w, double h, const DeskContents& contents) {
  // Takes the widest card that leaves room for a full 16:9 stage. For w = 960, h = 720 and an
  // empty desk, 176 needs 731 and 160 needs 722, so 144 with 713 is chosen.
  for (double c : {176.0, 160.0, 144.0, 128.0, 112.0})
    if (deskHeight(c, w, contents) + w * 9 / 16 <= h) return c;
  return 104;
}

// The width limit is applied last, so a narrow window may go below 200.
double liveStageHeight(double w, double h, double desk) { return std::min(std::max(h - desk, 200.0), w * 9 / 16); }
double idleStageHeight(double w, double h) { return std::min(std::max(h - 124, 220.0), w * 9 / 16); }

double monitorHeight(OutputFormat format, double w, double h) {
  // Two monitors of equal height side by side, 16:9 and 9:16, take about 2.34 times that height in
  // width: w = 1000 allows about 412.
  if (format == OutputFormat::both) return std::min((w - 36) / (16.0 / 9 + 9.0 / 16), h - 24);
  return std::min(w * 9 / 16, h);
}

std::optional<QString> resolutionLine(const RenditionPlan& plan) {
  if (plan.isEmpty()) return std::nullopt;
  const LiveEncoderSettings& s = plan.front().settings;
  if (s.width < s.height) return localized("Dikey 1080 × 1920");
  return localized("%lldp · %lld kare/sn", s.height, s.fps);
}

QList<Platform> enabledPlatforms(const LiveCenter& lc) {
  QList<Platform> platforms;
  for (const PlatformAccount* a : lc.destinations().accounts())
    if (a->enabled()) platforms.append(a->platform());
  return platforms;
}

std::optional<QString> resolutionLine(const LiveCenter& lc) {
  return resolutionLine(lc.planRenditions(enabledPlatforms(lc)));
}

}  // namespace pellavo
