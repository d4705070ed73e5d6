/*
 * Ties the upper-track items back to the main track after an edit and gives them rows. pinToClips
 * lays the clips out as story spans, moves each overlay, title and unrecorded moment onto a clip
 * that covers its time, and then drops the looks whose clip or overlay is gone. assignLanes turns
 * the pinned positions into story-time intervals and lets packLanes choose the rows. Because those
 * intervals are read from the clip and time fields that pinning rewrites, rows computed before
 * pinning would describe the old positions.
 */
#include "editor/document/EditNormalise.h"

#include "editor/document/EditorLibraries.h"
#include "editor/model/LanePacking.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

const EditorLibraries& EditorLibraries::none() {
  static const EditorLibraries empty;
  return empty;
}

// An unknown moment counts as 1 second. Without a hold the requested length is ignored and the
// moment's own duration counts, at least 0.3; with a hold the length (3 when absent) is followed
// by the release, so no length and a release of 0.5 give 3.5.
double EditorLibraries::momentLength(const QString& id, std::optional<double> length) const {
  const auto facts = momentFacts(id);
  if (!facts) return 1;
  if (!facts->hold) return std::max(facts->duration, 0.3);
  return length.value_or(3) + facts->hold->release;
}

namespace {

std::optional<size_t> spanIndex(const std::optional<QUuid>& id, const EditorStory& story) {
  if (!id) return std::nullopt;
  for (size_t i = 0; i < story.spans.size(); ++i)
    if (story.spans[i].id == *id) return i;
  return std::nullopt;
}

// Maps source time to story time without clamping: with a = 10, rate = 2 and ds = 4, source 16
// lands at story 7, and a source time before a lands before ds.
double storyOf(const EditorStory::Span& s, double source) { return (source - s.a) / s.rate + s.ds; }

}  // namespace

bool pinItem(std::optional<QUuid>& clip, std::optional<QUuid>& source, double& time, const EditorStory& story) {
  const auto place = [&](double storyTime) {
    const EditorStory::Place p = EditorStory::locate(story.spans, storyTime);
    clip = p.clip;
    source = p.media;
    time = p.time;
  };
  // Without a clip the time is read as story time and replaced by the place found there. With no
  // spans at all the item stays as it is and is kept.
  if (!clip) {
    if (!story.spans.empty()) place(time);
    return true;
  }
  const auto i = spanIndex(clip, story);
  if (!i) return false;
  const EditorStory::Span& s = story.spans[*i];
  // The clip's head was trimmed past the item, so the item moves to the new first moment of the
  // same clip.
  if (time < s.a) {
    time = s.a;
    source = s.media;
  } else if (time >= s.b) {
    // The end is exclusive. An item past it keeps its story time and goes to whatever lies there:
    // for a clip 0 to 6 at rate 1 and story start 0, an item at 8 is placed again at story 8.
    place(storyOf(s, time));
  } else {
    source = s.media;
  }
  return true;
}

void pinToClips(EditorEdit& e) {
  const EditorStory story = EditorEdit::spans(e.clips);
  std::erase_if(e.overlays, [&](EditorEdit::Overlay& o) { return !pinItem(o.clip, o.anchor, o.at, story); });
  std::erase_if(e.titles, [&](EditorEdit::TitleItem& t) { return !pinItem(t.clip, t.anchor, t.at, story); });
  // Recorded moments are never moved or dropped here; momentStoryTime gives them no story time
  // while their source time is cut out.
  std::erase_if(e.moments, [&](EditorEdit::MomentItem& m) {
    return !m.recorded && !pinItem(m.clip, m.media, m.start, story);
  });
  // Collected after the erasures above, so a look on an overlay that was just dropped goes with
  // it.
  QSet<QUuid> clips, overlays;
  for (const auto& c : e.clips) clips.insert(c.id);
  for (const auto& o : e.overlays) overlays.insert(o.id);
  std::erase_if(e.looks, [&](const EditorEdit::LookItem& l) {
    return (l.clip && !clips.contains(*l.clip)) || (l.overlay && !overlays.contains(*l.overlay));
  });
}

std::optional<std::pair<double, size_t>> momentStoryTime(const EditorEdit::MomentItem& m, const EditorStory& story) {
  if (!m.recorded && m.clip) {
    const auto i = spanIndex(m.clip, story);
    if (!i) return std::nullopt;
    return std::pair{std::max(storyOf(story.spans[*i], m.start), 0.0), *i};
  }
  // The moment's own clip is tried before the others, so it stays there when several clips show
  // the same stretch of source.
  if (const auto i = spanIndex(m.clip, story)) {
    const EditorStory::Span& s = story.spans[*i];
    if (s.media == m.media && s.a <= m.start && m.start < s.b) return std::pair{storyOf(s, m.start), *i};
  }
  for (size_t i = 0; i < story.spans.size(); ++i) {
    const EditorStory::Span& s = story.spans[i];
    if (s.media == m.media && s.a <= m.start && m.start < s.b) return std::pair{storyOf(s, m.start), i};
  }
  return std::nullopt;
}

namespace {

std::vector<std::pair<double, double>> attachedShow(double length, double at, const std::optional<QUuid>& clip,
                                                    const EditorStory& story) {
  // Written as a negation so that a NaN length is refused as well.
  if (!(length > 0.0005)) return {};
  double start = at;
  if (clip) {
    const auto i = spanIndex(clip, story);
    if (!i) return {};
    start = storyOf(story.spans[*i], at);
  }
  // Moves the start without shortening the show: start -1 and length 3 become 0 to 3.
  start = std::max(start, 0.0);
  return {{start, start + length}};
}

double overlayRate(std::optional<double> speed) {
  if (!speed) return 1;
  // The negated test sends NaN to 0.1 too, so the division by this rate in assignLanes never meets
  // zero.
  if (!(*speed >= 0.1)) return 0.1;
  return std::min(*speed, 8.0);
}

}  // namespace

void assignLanes(EditorEdit& e, const Touched& touched, const EditorLibraries& libraries) {
  const EditorStory story = EditorEdit::spans(e.clips);
  std::vector<LaneItem<QString>> moments;
  for (const auto& m : e.moments) {
    LaneItem<QString> item{m.id, m.lane, {}};
    if (const auto t = momentStoryTime(m, story))
      item.shows.push_back({t->first, t->first + libraries.momentLength(m.moment, m.length)});
    moments.push_back(std::move(item));
  }
  const auto momentLanes = packLanes(moments, touched.moments);
  // A moment that packLanes gave no row loses its old lane.
  for (auto& m : e.moments) m.lane = momentLanes.contains(m.id) ? std::optional(momentLanes.value(m.id)) : std::nullopt;

  std::vector<LaneItem<QUuid>> overlays;
  for (const auto& o : e.overlays)
    overlays.push_back({o.id, o.lane, attachedShow((o.b - o.a) / overlayRate(o.speed), o.at, o.clip, story)});
  const auto overlayLanes = packLanes(overlays, touched.items);
  for (auto& o : e.overlays) o.lane = overlayLanes.contains(o.id) ? std::optional(overlayLanes.value(o.id)) : std::nullopt;

  std::vector<LaneItem<QUuid>> titles;
  for (const auto& t : e.titles) titles.push_back({t.id, t.lane, attachedShow(t.length, t.at, t.clip, story)});
  const auto titleLanes = packLanes(titles, touched.items);
  for (auto& t : e.titles) t.lane = titleLanes.contains(t.id) ? std::optional(titleLanes.value(t.id)) : std::nullopt;
}

}  // namespace pellavo
