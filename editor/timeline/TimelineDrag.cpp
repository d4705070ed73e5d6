/*
 * Works out where timeline items appear while a drag runs, and which times a drag or a click can
 * snap to. Each live method asks running() whether the current drag is of its type, compares the
 * dragged id with the item asked for, and falls back to the stored values otherwise. The box
 * methods build on these live ranges and spans and turn seconds into canvas points. Document,
 * lanes and drag state are only read, so the calls can come in any order.
 */
#include "editor/timeline/TimelineDrag.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

using namespace timeline;

namespace {
// A rate of zero or less counts as 1, which keeps the divisions by it below defined.
double rateOf(const EditorClip& c) { return c.rate > 0 ? c.rate : 1; }
template <class T>
const T* running(const TimelineDragState& s) {
  // Null both when no drag runs and when it is of another type, so callers need a single test.
  return s.drag ? std::get_if<T>(&*s.drag) : nullptr;
}
}  // namespace

std::optional<std::pair<double, double>> TimelineGeometry::laneFrame(TimelineLane::Kind kind,
                                                                     const QString& audioID) const {
  const auto i = laneIndex(lanes, kind, audioID);
  if (!i) return std::nullopt;
  return std::make_pair(laneTops(lanes)[size_t(*i)] + 3, lanes[size_t(*i)].height);
}

std::pair<size_t, size_t> TimelineGeometry::clipsNear(double x0, double x1) const {
  const auto& clips = doc.timeline().clips;
  // First above last is the empty range, so a loop from first to last runs zero times.
  if (clips.empty()) return {1, 0};
  const double z = zoom(), d = doc.duration();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const double t0 = std::clamp((x0 - kPad) / z, 0.0, std::max(d, 0.0));
  const double t1 = std::clamp((x1 - kPad) / z, 0.0, std::max(d, 0.0));
  // Index of the last clip starting at or before t; the clips must be sorted by ds. With starts 0,
  // 4 and 9, t = 5 finds the clip at 9 and steps back to index 1. A time before the first clip
  // gives 0.
  const auto last = [&](double t) -> size_t {
    auto it = std::upper_bound(clips.begin(), clips.end(), t, [](double v, const EditorClip& c) { return v < c.ds; });
    return it == clips.begin() ? 0 : size_t(it - clips.begin()) - 1;
  };
  const size_t i0 = last(t0), i1 = last(t1);
  return {i0 > 0 ? i0 - 1 : 0, std::min(i1 + 1, clips.size() - 1)};
}

// A still image has no natural end, so it counts as at least an hour long. Without a media id, or
// with an unknown one, the document's length is used.
double TimelineGeometry::mediaLength(const std::optional<QUuid>& media) const {
  if (media)
    if (const auto item = doc.mediaItem(*media))
      return item->image.value_or(false) ? std::max(item->duration, 3600.0) : item->duration;
  return doc.length();
}

// The source range a clip shows during a roll or an edge drag, held within its limits. Offsets are
// converted with the clip's rate, and any other clip gets its stored a and b.
std::pair<double, double> TimelineGeometry::liveSourceRange(const EditorClip& c) const {
  if (const auto* r = running<drag::Roll>(state)) {
    const auto& clips = doc.timeline().clips;
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const EditorClip& x) { return x.id == r->clip; });
    // A roll needs a clip before the cut, so the first clip has none to roll.
    if (it == clips.end() || it == clips.begin()) return {c.a, c.b};
    const EditorClip& L = *(it - 1);
    const EditorClip& R = *it;
    if (c.id != L.id && c.id != R.id) return {c.a, c.b};
    const double f = frame();
    double d = r->dx / zoom();
    // In order: the left clip keeps one frame, the right one cannot start before its source's 0,
    // the right one keeps one frame, the left one cannot run past its media. With rate 1, left 0
    // to 4 and right 1 to 6, a pull of -3 s stops at -1: left ends at 3, right starts at 0.
    d = std::max(d, -((L.b - L.a) / rateOf(L) - f));
    d = std::max(d, -R.a / rateOf(R));
    d = std::min(d, (R.b - R.a) / rateOf(R) - f);
    d = std::min(d, (mediaLength(L.media) - L.b) / rateOf(L));
    // The shared shift is in timeline seconds, and each side scales it by its own rate: 0.5 s
    // moves the start of a clip at rate 2 by 1 s of source.
    if (c.id == R.id) return {R.a + d * rateOf(R), R.b};
    return {L.a, L.b + d * rateOf(L)};
  }
  if (const auto* e = running<drag::ClipEdge>(state); e && e->clip == c.id) {
    const double m = e->dx / zoom() * rateOf(c), f = frame() * rateOf(c);
    // The one-frame limit is applied last, so it wins over the media limit and the range cannot
    // turn around.
    if (e->start) return {std::min(std::max(c.a + m, 0.0), c.b - f), c.b};
    return {c.a, std::max(std::min(c.b + m, mediaLength(c.media)), c.a + f)};
  }
  return {c.a, c.b};
}

QRectF TimelineGeometry::clipBox(const EditorClip& clip, double top, double height) const {
  const auto [a, b] = liveSourceRange(clip);
  const Box box = clipRect(clip, top, height, zoom(), a, b);
  return {box.x, box.y, box.w, box.h};
}

std::optional<QRectF> TimelineGeometry::transitionBox(const EditorClip& clip, double top, double height) const {
  // The transition sits on the cut before its clip, so the first clip cannot have one.
  if (clip.index == 0 || !clip.transition) return std::nullopt;
  double d = clip.transition->duration;
  double cx = x(clip.ds);
  if (const auto* w = running<drag::TransitionWidth>(state); w && w->clip == clip.id)
    d = std::max(d + w->dw / zoom(), 0.1);
  // Uses the limited range rather than the raw offset, so the box stops where the cut stops.
  // Dividing by the rate brings the source shift back to timeline seconds.
  if (const auto* r = running<drag::Roll>(state); r && r->clip == clip.id)
    cx += (liveSourceRange(clip).first - clip.a) / rateOf(clip) * zoom();
  // At least 18 points wide and centred on the cut: 0.5 s at zoom 20 would be 10 points and is
  // drawn as 18.
  const double w = std::max(d * zoom(), 18.0);
  return QRectF(cx - w / 2, top + 7, w, height - 14);
}

EditorEdit::AudioMix TimelineGeometry::liveAudioMix(const QUuid& clip, const QString& lane) const {
  EditorEdit::AudioMix mix = doc.clipAudioMix(clip, lane);
  if (const auto* g = running<drag::AudioGain>(state); g && g->clip == clip && g->lane == lane) mix.gain = g->gain;
  if (const auto* f = running<drag::AudioFade>(state); f && f->clip == clip && f->lane == lane)
    (f->fadeIn ? mix.fadeIn : mix.fadeOut) = f->seconds;
  return mix;
}

// Works on a copy, leaving the stored item as it is. A drag has one type, so at most one branch
// applies.
EditorEdit::MusicItem TimelineGeometry::liveMusic(const EditorEdit::MusicItem& item) const {
  EditorEdit::MusicItem m = item;
  if (const auto* mv = running<drag::MusicMove>(state); mv && mv->id == item.id) {
    m.start = std::max(item.start + mv->dx / zoom(), 0.0);
  } else if (const auto* e = running<drag::MusicEdge>(state); e && e->id == item.id) {
    const double s = e->dx / zoom();
    if (e->start) {
      // The start can go back only as far as the file has sound before the offset, and forward
      // until 0.05 s remain. Start 10, offset 2, length 8 pulled by -3 s gives v = -2: start 8,
      // offset 0, length 10, with the end still at 18.
      const double v = std::min(std::max(s, -item.offset), item.length - 0.05);
      m.start += v;
      m.offset += v;
      m.length -= v;
    } else {
      // Only the minimum length is applied here; the file's own length is passed to trimMusic on
      // release.
      m.length = std::max(item.length + s, 0.05);
    }
  } else if (const auto* f = running<drag::MusicFade>(state); f && f->id == item.id) {
    (f->fadeIn ? m.mix.fadeIn : m.mix.fadeOut) = f->seconds;
  } else if (const auto* g = running<drag::MusicGain>(state); g && g->id == item.id) {
    m.mix.gain = g->gain;
  }
  return m;
}

QRectF TimelineGeometry::musicBox(const EditorEdit::MusicItem& item, double top) const {
  const EditorEdit::MusicItem m = liveMusic(item);
  // An item without an assigned row is drawn in row 0. Rows are 37 points apart and 34 high, which
  // leaves a gap of 3.
  const double row = double(doc.timeline().musicRows.value(item.id, 0));
  return {x(m.start), top + row * 37, std::max(m.length * zoom() - 1, 4.0), 34};
}

// The edges are optional so that an edge drag at offset 0 differs from no edge drag; for a move, 0
// simply means unmoved.
AttachedOffset TimelineGeometry::attachedOffset(const QUuid& id, bool overlay) const {
  AttachedOffset out;
  if (overlay) {
    if (const auto* m = running<drag::OverlayMove>(state); m && m->id == id) out.move = m->dx;
    if (const auto* e = running<drag::OverlayEdge>(state); e && e->id == id) (e->start ? out.startEdge : out.endEdge) = e->dx;
  } else {
    if (const auto* m = running<drag::TitleMove>(state); m && m->id == id) out.move = m->dx;
    if (const auto* e = running<drag::TitleEdge>(state); e && e->id == id) (e->start ? out.startEdge : out.endEdge) = e->dx;
  }
  return out;
}

std::pair<double, double> TimelineGeometry::liveAttachedSpan(const EditorAttached& row, bool overlay) const {
  const AttachedOffset off = attachedOffset(row.item, overlay);
  const double s = row.start, e = row.end, z = zoom();
  if (off.move != 0) {
    // Only the start is held at 0 and the end follows from it, so a move past the left end keeps
    // the row's length.
    const double s2 = std::max(s + off.move / z, 0.0);
    return {s2, s2 + (e - s)};
  }
  if (!off.startEdge && !off.endEdge) return {s, e};
  double low = 0, high = std::numeric_limits<double>::infinity();
  if (overlay)
    if (const auto ov = doc.overlayItem(row.item))
      if (const auto media = doc.mediaItem(ov->media); media && !media->image.value_or(false)) {
        const double speed = std::clamp(ov->speed.value_or(1), 0.1, 8.0);
        // An overlay can open up only as much source as it has: start 10, a 4, speed 2 and 30 s of
        // media allow 8 to 23. Titles and stills keep the open limits, 0 and infinity.
        low = std::max(0.0, s - ov->a / speed);
        high = s + (media->duration - ov->a) / speed;
      }
  // As with clips, the one-frame minimum comes last and wins over the source limits.
  if (off.startEdge) return {std::min(std::max(low, s + *off.startEdge / z), e - frame()), e};
  return {s, std::max(std::min(e + *off.endEdge / z, high), s + frame())};
}

QRectF TimelineGeometry::overlayBox(const EditorAttached& row, double top, double height) const {
  const auto [s, e] = liveAttachedSpan(row, true);
  const auto* m = running<drag::OverlayMove>(state);
  const int64_t shift = m && m->id == row.item ? state.dragRow : 0;
  const Box b = overlayRect(s, e, row.row, doc.timeline().overlayRows, top, height, zoom(), shift);
  return {b.x, b.y, b.w, b.h};
}

QRectF TimelineGeometry::titleBox(const EditorAttached& row, double top, double height) const {
  const long long rows = doc.timeline().titleRows;
  // The rows share the lane's height with 3 points between them: two rows in 40 points get 18.5
  // each. The result is at least 10, and no rows count as one.
  const double rh = std::max(10.0, (height - 3 * double(std::max(0LL, rows - 1))) / double(std::max(1LL, rows)));
  const auto [s, e] = liveAttachedSpan(row, false);
  const auto* m = running<drag::TitleMove>(state);
  // Held at row 0 in the same way as the row commitDrag sends on release.
  const int64_t r = std::max<int64_t>(row.row + (m && m->id == row.item ? state.dragRow : 0), 0);
  const double x0 = x(s), x1 = x(e);
  return {x0, top + double(r) * (rh + 3), std::max(4.0, x1 - x0 - 1), rh};
}

double TimelineGeometry::momentOffset(const QString& key) const {
  const auto* m = running<drag::Moment>(state);
  return m && m->key == key ? m->dx : 0;
}

QRectF TimelineGeometry::momentBox(const EditorMomentClip& row, double top) const {
  // Short moments stay at least 22 points wide, so their box can reach past their real end.
  return {x(row.start) + momentOffset(row.key), top + double(row.row) * 29, std::max(row.length * zoom(), 22.0), 26};
}

// A move shifts both ends alike; an edge drag leaves at least 0.2 s between them, and the start
// edge also stops at 0.
std::pair<double, double> TimelineGeometry::liveCaptionSpan(int64_t first, double start, double end) const {
  const double z = zoom();
  if (const auto* m = running<drag::CaptionMove>(state); m && m->first == first)
    return {start + m->dx / z, end + m->dx / z};
  if (const auto* e = running<drag::CaptionEdge>(state); e && e->first == first) {
    if (e->start) return {std::min(std::max(0.0, start + e->dx / z), end - 0.2), end};
    return {start, std::max(end + e->dx / z, start + 0.2)};
  }
  return {start, end};
}

QRectF TimelineGeometry::captionBox(const EditorDocument::CaptionBlock& line, double top, double height) const {
  const auto [s, e] = liveCaptionSpan(line.first, line.start, line.end);
  return {x(s), top, std::max((e - s) * zoom() - 1, 4.0), height};
}

std::vector<double> TimelineGeometry::snapTargets(const std::optional<EditorItem>& excluded, double c) const {
  const EditorTimeline& tl = doc.timeline();
  // The window is 10 canvas points either way, so it covers less time the further the view is
  // zoomed in.
  const double z = zoom(), lo = c - 10 / z, hi = c + 10 / z;
  const auto is = [&](EditorItem::Kind kind) { return excluded && excluded->kind == kind; };
  // These three go in whatever their distance, as do the in and out points and the music below, so
  // the result is not limited to the window.
  std::vector<double> out{0, doc.playhead(), tl.storyEnd};
  if (!tl.clips.empty()) {
    const auto last = [&](double t) -> size_t {
      auto it = std::upper_bound(tl.clips.begin(), tl.clips.end(), t, [](double v, const EditorClip& x) { return v < x.ds; });
      return it == tl.clips.begin() ? 0 : size_t(it - tl.clips.begin()) - 1;
    };
    // Starts at the clip holding the window's left end, which adds both its ends even if one lies
    // outside.
    for (size_t i = last(lo); i <= last(hi) && i < tl.clips.size(); ++i) {
      out.push_back(tl.clips[i].ds);
      out.push_back(tl.clips[i].de);
    }
  }
  if (doc.inPoint()) out.push_back(*doc.inPoint());
  if (doc.outPoint()) out.push_back(*doc.outPoint());
  for (const EditorMomentClip& m : tl.momentClips)
    if (lo < m.start && m.start < hi && !(is(EditorItem::Kind::moment) && excluded->text == m.key)) out.push_back(m.start);
  for (const EditorEdit::MusicItem& m : doc.edit().music)
    if (!(is(EditorItem::Kind::music) && excluded->id == m.id)) {
      out.push_back(m.start);
      out.push_back(m.start + m.length);
    }
  const auto rows = [&](const std::vector<EditorAttached>& list, EditorItem::Kind kind) {
    for (const EditorAttached& r : list)
      if (r.start < hi && r.end > lo && !(is(kind) && excluded->id == r.item)) {
        out.push_back(r.start);
        out.push_back(r.end);
      }
  };
  rows(tl.overlayClips, EditorItem::Kind::overlay);
  rows(tl.titleClips, EditorItem::Kind::title);
  return out;
}

double TimelineGeometry::snapTime(double t) const {
  if (!doc.snapping()) return t;
  const EditorTimeline& tl = doc.timeline();
  const double z = zoom(), lo = t - 8 / z, hi = t + 8 / z;
  // Time 0 is the first candidate, so it needs no offer of its own.
  double best = 0, dist = std::abs(t);
  // With a non-finite time no distance compares as smaller, and the last test fails too, so the
  // time comes back as it was.
  if (!std::isfinite(t)) {
    best = t;
    dist = std::numeric_limits<double>::infinity();
  }
  const auto offer = [&](double v) {
    const double d = std::abs(v - t);
    // Strictly smaller, so on a tie the earlier offer stays; the order of the offers below is
    // their priority.
    if (d < dist) {
      best = v;
      dist = d;
    }
  };
  offer(doc.duration());
  offer(doc.playhead());
  if (!tl.clips.empty()) {
    const auto last = [&](double v) -> size_t {
      auto it = std::upper_bound(tl.clips.begin(), tl.clips.end(), v, [](double u, const EditorClip& x) { return u < x.ds; });
      return it == tl.clips.begin() ? 0 : size_t(it - tl.clips.begin()) - 1;
    };
    for (size_t i = last(lo); i <= last(hi) && i < tl.clips.size(); ++i) {
      offer(tl.clips[i].ds);
      offer(tl.clips[i].de);
    }
  }
  if (doc.inPoint()) offer(*doc.inPoint());
  if (doc.outPoint()) offer(*doc.outPoint());
  // The extra second on each side only lets more candidates in; the test at the end still decides
  // by distance in points.
  for (const EditorMomentClip& m : tl.momentClips)
    if (lo - 1 < m.start && m.start < hi + 1) offer(m.start);
  for (const EditorLookClip& l : tl.lookClips)
    if (l.start < hi + 1 && l.end > lo - 1) {
      offer(l.start);
      offer(l.end);
    }
  for (const EditorEdit::MusicItem& m : doc.edit().music) {
    offer(m.start);
    offer(m.start + m.length);
  }
  for (const auto* list : {&tl.overlayClips, &tl.titleClips})
    for (const EditorAttached& r : *list)
      if (r.start < hi + 1 && r.end > lo - 1) {
        offer(r.start);
        offer(r.end);
      }
  // Snaps below 8 points: at zoom 40 an edge 0.15 s away is 6 points off and catches, one 0.25 s
  // away is 10 points off and does not.
  return std::abs(best - t) * z < 8 ? best : t;
}

double gainAt(double y, double top, double height) {
  // Maps the box, less 3 points at each end, onto 72 dB from +12 down to -60. With top 0 and
  // height 66, y = 13 gives 0 dB and y = 33 gives -24. The max keeps very low boxes from dividing
  // by zero.
  double a = (1 - (y - top - 3) / std::max(height - 6, 1.0)) * 72 - 60;
  a = std::round(2 * a) / 2;
  a = std::clamp(a, -60.0, 12.0);
  // After rounding to half steps this catches -0.5 and +0.5, which makes 0 dB easier to hit.
  return std::abs(a) < 0.75 ? 0 : a;
}

QString deltaLabel(double seconds) {
  const QString sign = seconds >= 0 ? QStringLiteral("+") : QString(QChar(0x2212));
  // The sign is written separately, so the number is printed from its absolute value to avoid a
  // second minus.
  return sign + QString::number(std::abs(seconds), 'f', 2);
}

}  // namespace pellavo
