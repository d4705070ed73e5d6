/*
 * Works out the whole timeline from an edit in one pass. Clips are laid end to end first, because
 * moments, looks, overlays and titles are all placed through the clips' start, source range and
 * rate. Music, moments, overlays and titles can each push the running total past the story's end,
 * so the duration is read off last. Looks on overlays wait until the overlays have been placed.
 */
#include "editor/document/EditorTimeline.h"

#include "editor/document/EditNormalise.h"
#include "editor/document/EditorLibraries.h"
#include "editor/model/LanePacking.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

// The clip index is part of the identity because one look can have a row on several clips. On an
// overlay the suffix is "#-1".
QString EditorLookClip::identity() const {
  return item.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('#') + QString::number(clip);
}

namespace {

// Rows with equal starts keep the order they were built in, which keeps the stacking below steady.
template <class Row>
void byStart(std::vector<Row>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.start < y.start; });
}

// Empty both for an item that hangs on no clip and for one whose clip is no longer in the story.
std::optional<size_t> spanOf(const std::optional<QUuid>& id, const EditorStory& story) {
  if (!id) return std::nullopt;
  for (size_t i = 0; i < story.spans.size(); ++i)
    if (story.spans[i].id == *id) return i;
  return std::nullopt;
}

// Rows of overlays or titles: placed, the short ones dropped after counting, ordered and packed.
template <class Item, class Length>
std::pair<std::vector<EditorAttached>, int64_t> attached(const std::vector<Item>& items, const EditorStory& story,
                                                         Length length, double& total) {
  std::vector<EditorAttached> rows;
  for (const Item& item : items) {
    // Without a clip, `at` is in story seconds. With one, it is in the clip's source time and is
    // converted: at 12 on a clip with a = 10, rate 2 and ds = 5 gives (12 - 10) / 2 + 5 = 6. An
    // item whose clip is gone gets no row and does not lengthen the total.
    double start = item.at;
    int64_t clip = -1;
    if (item.clip) {
      const auto i = spanOf(item.clip, story);
      if (!i) continue;
      const EditorStory::Span& s = story.spans[*i];
      start = (item.at - s.a) / s.rate + s.ds;
      clip = int64_t(*i);
    }
    // A NaN start becomes 0 and a negative one is raised to 0. The length is kept, so the end
    // moves along.
    const double begin = std::isnan(start) ? 0 : std::max(start, 0.0);
    const double end = begin + length(item);
    total = std::max(total, end);
    rows.push_back({item.id, begin, end, clip, 0});
  }
  // Written as a negation so that a NaN length is dropped too.
  std::erase_if(rows, [](const EditorAttached& r) { return !(r.end - r.start > 0.0005); });
  byStart(rows);
  std::vector<LaneItem<QUuid>> lanes;
  for (const Item& item : items) {
    LaneItem<QUuid> lane{item.id, item.lane, {}};
    for (const EditorAttached& r : rows)
      if (r.item == item.id) lane.shows.push_back({r.start, r.end});
    lanes.push_back(std::move(lane));
  }
  const auto packed = packLanes(lanes, {});
  int64_t top = -1;
  // The row count is the highest row plus one, so rows 0 and 2 make 3, and it is zero when nothing
  // was placed. An item the packing does not return falls to row 0.
  for (EditorAttached& r : rows) {
    r.row = packed.value(r.item, 0);
    if (packed.contains(r.item)) top = std::max(top, r.row);
  }
  return {rows, rows.empty() ? 0 : std::max<int64_t>(top, 0) + 1};
}

}  // namespace

EditorTimeline deriveTimeline(const EditorEdit& edit, const EditorLibraries& libraries) {
  EditorTimeline out;
  double t = 0;
  for (size_t i = 0; i < edit.clips.size(); ++i) {
    const EditorEdit::Clip& c = edit.clips[i];
    const double rate = playingRate(c.speed);
    // Source length divided by the rate gives story time: 10 to 16 at rate 2 takes 3 seconds.
    const double length = (c.b - c.a) / rate;
    out.clips.push_back({c.id, int64_t(i), c.segment, c.media, c.a, c.b, t, t + length,
                         i == 0 ? std::nullopt : c.transition, rate});
    t += length;
  }
  out.storyEnd = t;
  out.story = EditorEdit::spans(edit.clips);
  double total = t;
  // Music may run on after the last clip and then sets the duration.
  for (const auto& m : edit.music) total = std::max(total, m.start + m.length);

  for (const EditorEdit::MomentItem& m : edit.moments) {
    const auto facts = libraries.momentFacts(m.moment);
    const auto place = momentStoryTime(m, out.story);
    if (!place) continue;
    EditorMomentClip row;
    row.key = m.id;
    row.momentID = m.moment;
    // Moments the libraries do not know still get a row, titled with their id and given a stock
    // symbol.
    row.title = facts && !facts->title.isEmpty() ? facts->title : m.moment;
    row.symbol = facts && !facts->symbol.isEmpty() ? facts->symbol : QStringLiteral("sparkles");
    row.start = place->first;
    row.length = libraries.momentLength(m.moment, m.length);
    if (facts && facts->hold) row.hold = std::pair{facts->hold->attack, facts->hold->release};
    row.clip = int64_t(place->second);
    total = std::max(total, row.start + row.length);
    out.momentClips.push_back(std::move(row));
  }
  byStart(out.momentClips);
  {
    // All moments go to the packing, even unplaced ones, which simply have no shows. Unlike
    // overlays and titles, moments report at least one row even when there are none.
    std::vector<LaneItem<QString>> lanes;
    for (const auto& m : edit.moments) {
      LaneItem<QString> lane{m.id, m.lane, {}};
      for (const auto& r : out.momentClips)
        if (r.key == m.id) lane.shows.push_back({r.start, r.start + r.length});
      lanes.push_back(std::move(lane));
    }
    const auto packed = packLanes(lanes, {});
    int64_t top = 0;
    for (auto& r : out.momentClips) {
      r.row = packed.value(r.key, 0);
      if (packed.contains(r.key)) top = std::max(top, r.row);
    }
    out.momentRows = top + 1;
  }

  // Either lookup may be unset; the effect's own name then serves as the title.
  const auto lookTitle = [&](const EditorEdit::LookItem& l) {
    const auto& lookup = l.kind == EditorEdit::LookItem::Kind::lens ? libraries.lens : libraries.look;
    const auto facts = lookup ? lookup(l.effect) : std::nullopt;
    return facts && !facts->title.isEmpty() ? facts->title : l.effect;
  };
  std::vector<const EditorEdit::LookItem*> onOverlays;
  for (const EditorEdit::LookItem& l : edit.looks) {
    if (l.overlay) {
      onOverlays.push_back(&l);
      continue;
    }
    const QString title = lookTitle(l);
    // A look tied to a clip covers that clip from end to end and gives a single row.
    if (l.clip) {
      for (const EditorClip& c : out.clips) {
        if (c.id != *l.clip) continue;
        out.lookClips.push_back({l.id, l.kind, title, c.ds, c.de, c.index, std::nullopt, 0});
        break;
      }
      continue;
    }
    // A look tied to media covers a range of source time and appears on each clip that plays part
    // of it. Range 4 to 9 on a clip with a = 6, b = 20, ds = 3 and rate 2 overlaps from 6 to 9 and
    // shows from 3 to 4.5. Overlaps of a thousandth of a second or less are skipped.
    for (const EditorClip& c : out.clips) {
      if (c.media != l.media) continue;
      const double lo = std::max(l.a, c.a), hi = std::min(l.b, c.b);
      if (l.b > c.a && c.b > l.a && hi - lo > 0.001)
        out.lookClips.push_back({l.id, l.kind, title, (lo - c.a) / c.rate + c.ds, (hi - c.a) / c.rate + c.ds, c.index,
                                 std::nullopt, 0});
    }
  }
  byStart(out.lookClips);
  {
    // Looks stack only when they start in the same clip at the same millisecond: the first gets
    // row 0, the next row 1. Start times that are not finite count as 0, since converting them to
    // an integer is undefined.
    QHash<QString, int64_t> stacked;
    for (EditorLookClip& r : out.lookClips) {
      const QString key = QString::number(r.clip) + QLatin1Char('|') +
                          QString::number(std::isfinite(r.start) ? int64_t(std::trunc(r.start * 1000)) : 0);
      r.row = stacked.value(key, 0);
      stacked.insert(key, r.row + 1);
    }
  }
  out.lookRows = 0;

  {
    std::vector<const EditorEdit::MusicItem*> music;
    for (const auto& m : edit.music) music.push_back(&m);
    std::stable_sort(music.begin(), music.end(), [](auto* x, auto* y) { return x->start < y->start; });
    std::vector<double> ends;
    // Each item takes the first row that is free by its start. Items at 0 to 10, 5 to 8 and 10 to
    // 12 get rows 0, 1 and 0. The small tolerance lets items that touch share a row despite
    // rounding, and sorting by start makes one end time per row enough.
    for (const auto* m : music) {
      size_t row = 0;
      while (row < ends.size() && !(m->start + 0.0001 >= ends[row])) ++row;
      if (row == ends.size()) ends.push_back(0);
      ends[row] = m->start + m->length;
      out.musicRows.insert(m->id, int64_t(row));
    }
    out.musicRowCount = int64_t(ends.size());
  }

  std::tie(out.overlayClips, out.overlayRows) = attached(
      edit.overlays, out.story, [](const EditorEdit::Overlay& o) { return (o.b - o.a) / playingRate(o.speed); }, total);
  // These looks take their overlay's start and end, and their row is the number of looks already
  // on it. They are added after the sort, so lookClips is not in start order as a whole.
  for (const EditorEdit::LookItem* l : onOverlays) {
    const auto host = std::find_if(out.overlayClips.begin(), out.overlayClips.end(),
                                   [&](const EditorAttached& r) { return r.item == *l->overlay; });
    if (host == out.overlayClips.end()) continue;
    const int64_t row = std::count_if(out.lookClips.begin(), out.lookClips.end(),
                                      [&](const EditorLookClip& r) { return r.overlay == l->overlay; });
    out.lookClips.push_back({l->id, l->kind, lookTitle(*l), host->start, host->end, -1, l->overlay, row});
  }
  std::tie(out.titleClips, out.titleRows) =
      attached(edit.titles, out.story, [](const EditorEdit::TitleItem& x) { return x.length; }, total);
  // Must come after both calls to attached, which raise the total through their reference
  // parameter.
  out.duration = total;
  return out;
}

}  // namespace pellavo
