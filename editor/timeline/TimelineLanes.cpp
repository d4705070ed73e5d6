/*
 * Turns the document into a stack of lanes and holds the coordinate math for placing items on
 * them. laneInputs reduces the document to a few flags and counts, fullLanes makes the lanes at
 * natural height, and shrinkLanes squeezes some of them when space is short. laneTops then gives
 * positions matching the lane order. The remaining functions convert between time, zoom, scroll
 * and points, and keep no state.
 */
#include "editor/timeline/TimelineLanes.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorTimeline.h"
#include "platform/gfx/Symbols.h"
#include "support/Localized.h"

#include <algorithm>
#include <cmath>

namespace pellavo::timeline {

// Three rows of 26 give 78 plus two gaps of 3, so 84. Zero rows still take the height of one.
double stackedHeight(long long rows, double rowHeight) {
  return double(std::max(rows, 1LL)) * rowHeight + double(std::max(rows - 1, 0LL)) * 3;
}

LaneInputs laneInputs(const EditorDocument& doc) {
  const EditorTimeline& tl = doc.timeline();
  const EditorEdit& e = doc.edit();
  LaneInputs in;
  in.moments = !tl.momentClips.empty();
  in.momentRows = tl.momentRows;
  in.titleRows = tl.titleRows;
  in.layeredTitles = std::any_of(e.titles.begin(), e.titles.end(),
                                 [](const EditorEdit::TitleItem& t) { return t.adjust || t.page || t.card; });
  in.captions = e.captions && !e.captions->empty();
  in.overlayRows = tl.overlayRows;
  in.recording = doc.reader() != nullptr;
  for (const EditorAudioLane& l : doc.audioLanes()) in.audio.push_back({l.id, l.title, l.icon});
  in.musicRows = tl.musicRowCount;
  return in;
}

namespace {

// The push order is the order on screen, and laneTops and laneIndex rely on it. The scenes lane is
// added in both branches, so the result is never empty.
std::vector<TimelineLane> fullLanes(const LaneInputs& in) {
  using K = TimelineLane::Kind;
  std::vector<TimelineLane> lanes;
  if (in.moments)
    lanes.push_back({localized("Efektler"), gfx::symbol("sparkles"), stackedHeight(in.momentRows, 26), K::moments, {}});
  if (in.titleRows > 0) {
    if (in.layeredTitles)
      lanes.push_back({localized("Yazı ve katmanlar"), gfx::symbol("square.3.layers.3d"),
                       stackedHeight(in.titleRows, 22), K::titles, {}});
    else
      lanes.push_back({localized("Yazı"), gfx::symbol("textformat"), stackedHeight(in.titleRows, 22), K::titles, {}});
  }
  if (in.captions) lanes.push_back({localized("Altyazı"), gfx::symbol("captions.bubble"), 24, K::captions, {}});
  if (in.overlayRows > 0)
    lanes.push_back({localized("Üst Video"), gfx::symbol("square.on.square"), stackedHeight(in.overlayRows, 34),
                     K::overlays, {}});
  if (in.recording)
    lanes.push_back({localized("Sahne"), gfx::symbol("rectangle.on.rectangle"), 54, K::scenes, {}});
  else
    lanes.push_back({localized("Video"), gfx::symbol("film"), 54, K::scenes, {}});
  for (const LaneInputs::Audio& a : in.audio) lanes.push_back({a.title, a.icon, 34, K::audio, a.id});
  if (in.musicRows >= 1)
    lanes.push_back({localized("Müzik"), gfx::symbol("music.note"), stackedHeight(in.musicRows, 34), K::music, {}});
  return lanes;
}

}  // namespace

std::vector<TimelineLane> shrinkLanes(std::vector<TimelineLane> lanes, double available, long long overlayRows) {
  using K = TimelineLane::Kind;
  double total = 0;
  for (const TimelineLane& l : lanes) total += l.height + kLaneGap;
  if (!(available > 40 && total > available) || lanes.empty()) return lanes;
  // The lowest height a lane may shrink to, or none if it must not shrink. Overlays need the row
  // count because the lane stores only its total height: two rows may go from 71 down to 47.
  const auto floorOf = [&](const TimelineLane& l) -> std::optional<double> {
    switch (l.kind) {
      case K::audio: return 24.0;
      case K::scenes: return 36.0;
      case K::overlays: return stackedHeight(overlayRows, 22);
      default: return std::nullopt;  // moments, looks, titles, captions and music keep their height
    }
  };
  double shrinkable = 0;
  for (const TimelineLane& l : lanes)
    if (const auto f = floorOf(l)) shrinkable += std::max(l.height - *f, 0.0);
  // Also keeps the division below from having a zero divisor.
  if (shrinkable <= 0) return lanes;
  // Each shrinkable lane gives up the same share of its slack. Scenes at 54 and audio at 34 total
  // 100 with gaps; for 86 available, 14 of 28 points must go, so f is 0.5 and they become 45 and
  // 29. Capped at 1, lanes stop at their floors even if the total is still too tall.
  const double f = std::min((total - available) / shrinkable, 1.0);
  for (TimelineLane& l : lanes)
    if (const auto floor = floorOf(l); floor && l.height > *floor)
      l.height = std::round(l.height - (l.height - *floor) * f);  // std::round: half away from zero
  return lanes;
}

std::vector<TimelineLane> buildLanes(const LaneInputs& in, double available) {
  return shrinkLanes(fullLanes(in), available, in.overlayRows);
}

// Uses the unshrunk lanes, so the answer does not depend on the space available now. With the
// scenes lane alone it is 54 + 6 + 67 + 30 = 157.
double idealHeight(const LaneInputs& in) {
  double sum = 0;
  for (const TimelineLane& l : fullLanes(in)) sum += l.height + kLaneGap;
  return sum + 67 + 30;
}

double timeAt(double x, double zoom, double duration) {
  // The lower limit is applied last, so the result is not negative even for a negative duration.
  // At zoom 50, x 112 gives 2, and an x inside the left pad gives 0.
  return std::max(std::min((x - kPad) / zoom, duration), 0.0);
}

std::vector<double> laneTops(const std::vector<TimelineLane>& lanes) {
  std::vector<double> tops;
  tops.reserve(lanes.size());
  double y = kRulerH;
  for (const TimelineLane& l : lanes) {
    tops.push_back(y);
    y += l.height + kLaneGap;
  }
  return tops;
}

std::optional<int> laneIndex(const std::vector<TimelineLane>& lanes, TimelineLane::Kind kind, const QString& audioID) {
  for (size_t i = 0; i < lanes.size(); ++i) {
    if (lanes[i].kind != kind) continue;
    // The identifier matters for audio lanes only; other kinds ignore it.
    if (kind == TimelineLane::Kind::audio && lanes[i].audioID != audioID) continue;
    return int(i);
  }
  return std::nullopt;
}

Box clipRect(const EditorClip& clip, double top, double height, double zoom, double a2, double b2) {
  const double rate = clip.rate > 0 ? clip.rate : 1;
  // A changed source end moves the box edge by the difference divided by the rate: 4 further in at
  // rate 2 and zoom 10 shifts the left edge 20 points right. A rate of zero or less counts as 1.
  const double left = kPad + clip.ds * zoom + zoom * (a2 - clip.a) / rate;
  const double right = kPad + clip.de * zoom + zoom * (b2 - clip.b) / rate;
  return {left, top, std::max(right - left - 1, 3.0), height};
}

Box clipRect(const EditorClip& clip, double top, double height, double zoom) {
  return clipRect(clip, top, height, zoom, clip.a, clip.b);
}

Box overlayRect(double start, double end, long long row, long long rows, double top, double height, double zoom,
                long long rowShift) {
  const long long r = std::max(row + rowShift, 0LL);
  // Undoes stackedHeight: a height of 71 with two rows gives 34 each, putting row 0 at top + 37
  // and row 1 at top.
  const double h = std::max((height - 3 * double(std::max(rows - 1, 0LL))) / double(std::max(rows, 1LL)), 10.0);
  const double x = kPad + start * zoom;
  return {x, top + height - h - (3 + h) * double(r), std::max(kPad + end * zoom - x - 1, 4.0), h};
}

OverviewFrame overviewFrame(double offset, double viewWidth, double zoom, double duration, double W) {
  const double D = std::max(duration, 0.001);
  const double start = (offset - kPad) / zoom;
  const double end = (offset + viewWidth - kPad) / zoom;
  const double fraction = (end - start) / D;
  // The width uses the unclamped start and end, so it stays the same while scrolled into the left
  // pad. With zoom 10, view 200, duration 100 and W 400, a fifth is visible and the frame is 80
  // wide.
  const double width = std::max(fraction < 1 ? W * fraction : W, 6.0);
  return {std::max(start, 0.0) * W / D, width};
}

OverviewSeek overviewSeek(double x, double width, double duration, double zoom, double viewWidth) {
  const double D = std::max(duration, 0.001);
  const double t = x / std::max(width, 1e-9) * D;
  // Half the view is subtracted to centre the time, stopping at scroll 0. Time 25 at zoom 10 lies
  // at 262, so a view of 200 scrolls to 162.
  return {t, std::max(kPad + t * zoom - viewWidth * 0.5, 0.0)};
}

double sliderToZoom(double value) {
  // The ends return the exact limits instead of a rounded exponential.
  if (value <= kSliderMin) return kMinZoom;
  if (value >= kSliderMax) return kMaxZoom;
  return std::exp(value);
}

// Clamping first keeps the logarithm away from zero and negative zooms.
double zoomToSlider(double zoom) { return std::log(std::clamp(zoom, kMinZoom, kMaxZoom)); }

}  // namespace pellavo::timeline
