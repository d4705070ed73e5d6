/*
 * Cuts and trims clips, overlays and titles at a story time t. bladeTargets turns a selection into
 * the ids to cut; bladeEdit cuts the attached items, then the clips, and moves whatever hangs on a
 * cut clip to the right half. Placement is read from `rows`, which has to match the edit as it
 * comes in and is out of date once the edit has changed. Story times become source times through
 * each row's start and rate.
 */
#include "editor/document/ops/BladeTrims.h"

#include "editor/model/EditorStory.h"

#include <algorithm>

namespace pellavo {

namespace {

// Times within half a frame of either end are refused, so neither half of a cut comes out as a
// sliver.
bool strictlyInside(double t, double start, double end, double fps) {
  return t > start + halfFrame(fps) && t < end - halfFrame(fps);
}

const EditorClip* clipRow(const EditorTimeline& rows, const QUuid& id) {
  for (const EditorClip& c : rows.clips)
    if (c.id == id) return &c;
  return nullptr;
}

// The end is exclusive: at the moment one item stops and the next begins, only the next one holds
// t.
template <class Row>
bool rowHolds(const std::vector<Row>& rows, const QUuid& item, double t) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const Row& r) { return r.item == item && r.start <= t && t < r.end; });
}

// Key times count from the start of the item, so the right half takes away the length of the left
// one: a key at 5 moves to 2 after a cut at 3. Keys from before the cut become negative and are
// kept.
void shiftKeys(std::optional<std::vector<EditorEdit::MotionKey>>& keys, double by) {
  if (!keys) return;
  for (EditorEdit::MotionKey& k : *keys) k.t -= by;
}

const EditorEdit::MediaItem* mediaOf(const EditorEdit& edit, const QUuid& id) {
  for (const EditorEdit::MediaItem& m : edit.media)
    if (m.id == id) return &m;
  return nullptr;
}

}  // namespace

// Also returns 0 for an empty list, so callers have to check the index against the size before
// using it. Times before the first clip give 0 as well.
size_t clipIndexAt(const std::vector<EditorClip>& clips, double t) {
  if (clips.empty()) return 0;
  size_t lo = 0, hi = clips.size() - 1;
  while (lo < hi) {
    // Rounds up so that with two clips left the upper one is tested; rounding down would leave lo
    // unchanged for ever when the test succeeds.
    const size_t mid = (lo + hi + 1) / 2;
    if (t >= clips[mid].ds) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

BladeTargets bladeTargets(const QSet<EditorItem>& selection, const EditorTimeline& rows, double t) {
  BladeTargets out;
  for (const EditorItem& item : selection) {
    switch (item.kind) {
      case EditorItem::Kind::clip:
      // Picture and sound of a clip are cut together, so selecting either one targets the clip.
      case EditorItem::Kind::audio:
        if (const EditorClip* c = clipRow(rows, item.id); c && c->ds <= t && t < c->de) out.clips.insert(item.id);
        break;
      case EditorItem::Kind::look:
        // A look is not cut itself: the overlay or clip that carries it is, by way of the look's
        // row that holds t. The first such row is enough, and the look's id is reported as well.
        for (const EditorLookClip& r : rows.lookClips) {
          if (r.item != item.id || !(r.start <= t && t < r.end)) continue;
          if (r.overlay) out.attached.insert(*r.overlay);
          else if (r.clip >= 0 && size_t(r.clip) < rows.clips.size()) out.clips.insert(rows.clips[size_t(r.clip)].id);
          out.looks.insert(item.id);
          break;
        }
        break;
      case EditorItem::Kind::overlay:
        if (rowHolds(rows.overlayClips, item.id, t)) out.attached.insert(item.id);
        break;
      case EditorItem::Kind::title:
        if (rowHolds(rows.titleClips, item.id, t)) out.attached.insert(item.id);
        break;
      case EditorItem::Kind::moment:
      case EditorItem::Kind::transition:
      case EditorItem::Kind::music:
      case EditorItem::Kind::caption: break;
    }
  }
  return out;
}

// `cut` is in the old clip's source time, as are the positions compared with it. An item exactly
// on the cut goes to the new clip: with a cut at 14, one at 14 moves and one at 13.9 stays.
void moveAttachments(EditorEdit& edit, const QUuid& oldClip, const QUuid& newClip, double cut) {
  for (EditorEdit::Overlay& o : edit.overlays)
    if (o.clip == oldClip && o.at >= cut) o.clip = newClip;
  for (EditorEdit::TitleItem& x : edit.titles)
    if (x.clip == oldClip && x.at >= cut) x.clip = newClip;
  for (EditorEdit::MomentItem& m : edit.moments)
    if (m.clip == oldClip && m.start >= cut) m.clip = newClip;
  // Looks tied to a clip cover all of it, so the new half needs its own copy under a new id. The
  // size is taken beforehand to keep the loop off the copies it appends.
  const size_t before = edit.looks.size();
  for (size_t i = 0; i < before; ++i) {
    if (edit.looks[i].clip != oldClip) continue;
    EditorEdit::LookItem copy = edit.looks[i];
    copy.id = QUuid::createUuid();
    copy.clip = newClip;
    edit.looks.push_back(std::move(copy));
  }
}

void bladeAttached(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& attached, double t) {
  if (attached.isEmpty()) return;
  // The story place under t, where the right half of each overlay and title cut here is pinned.
  const EditorStory::Place pin = EditorStory::locate(rows.story.spans, t);
  // Walks backwards so that inserting behind i does not shift items still to be visited. `old` is
  // a copy because the insertion can move the vector's storage.
  for (size_t i = edit.overlays.size(); i-- > 0;) {
    const EditorEdit::Overlay old = edit.overlays[i];
    if (!attached.contains(old.id)) continue;
    const auto row = std::find_if(rows.overlayClips.begin(), rows.overlayClips.end(), [&](const EditorAttached& r) {
      return r.item == old.id && strictlyInside(t, r.start, r.end, fps);
    });
    if (row == rows.overlayClips.end()) continue;
    const double offset = t - row->start;
    const double s = playingRate(old.speed);
    EditorEdit::Overlay second = old;
    second.id = QUuid::createUuid();
    second.clip = pin.clip;
    second.anchor = pin.media;
    second.at = pin.time;
    // The cut edge gets no fade: the right half loses its fade-in here and the left half its
    // fade-out below, for picture and sound alike.
    second.fadeIn = 0;
    second.mix.fadeIn = 0;
    shiftKeys(second.keys, offset);
    EditorEdit::Overlay first = old;
    first.fadeOut = 0;
    first.mix.fadeOut = 0;
    const EditorEdit::MediaItem* media = mediaOf(edit, old.media);
    if (media && media->image.value_or(false)) {
      first.a = 0;
      first.b = offset;
      second.a = 0;
      second.b = (old.b - old.a) / s - offset;
    } else {
      // Both halves meet at the same source time. With a = 10, b = 20, speed 2 and an offset of 2
      // seconds, the cut is at 14, so the left half plays 10 to 14 in 2 seconds and the right half
      // 14 to 20 in 3.
      first.b = old.a + s * offset;
      second.a = old.a + s * offset;
    }
    edit.overlays[i] = first;
    edit.overlays.insert(edit.overlays.begin() + ptrdiff_t(i) + 1, second);
    // The left half keeps the old id and with it the existing looks; the right half gets copies.
    const size_t looks = edit.looks.size();
    for (size_t k = 0; k < looks; ++k) {
      if (edit.looks[k].overlay != old.id) continue;
      EditorEdit::LookItem copy = edit.looks[k];
      copy.id = QUuid::createUuid();
      copy.overlay = second.id;
      edit.looks.push_back(std::move(copy));
    }
  }
  for (size_t i = edit.titles.size(); i-- > 0;) {
    const EditorEdit::TitleItem old = edit.titles[i];
    if (!attached.contains(old.id)) continue;
    const auto row = std::find_if(rows.titleClips.begin(), rows.titleClips.end(), [&](const EditorAttached& r) {
      return r.item == old.id && strictlyInside(t, r.start, r.end, fps);
    });
    if (row == rows.titleClips.end()) continue;
    const double offset = t - row->start;
    EditorEdit::TitleItem second = old;
    second.id = QUuid::createUuid();
    second.clip = pin.clip;
    second.anchor = pin.media;
    second.at = pin.time;
    // Titles have no source range, so only the length is shared out: 6 seconds cut at 2 become 2
    // and 4.
    second.length = old.length - offset;
    edit.titles[i].length = offset;
    edit.titles.insert(edit.titles.begin() + ptrdiff_t(i) + 1, second);
  }
}

void bladeEdit(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& attached,
               const std::optional<QSet<QUuid>>& clips, size_t clipIndex, double t) {
  // Comes before the clip cuts so that the new right halves already exist when moveAttachments
  // decides which clip each item hangs on.
  bladeAttached(edit, rows, fps, attached, t);
  QSet<QUuid> cut;
  // A given set is followed strictly, and an empty one cuts no clip. Only without a set does the
  // clip at clipIndex get cut.
  if (clips) cut = *clips;
  else if (clipIndex < rows.clips.size()) cut.insert(rows.clips[clipIndex].id);
  // The untouched copy keeps its indexes in step with rows.clips while edit.clips grows.
  const std::vector<EditorEdit::Clip> before = edit.clips;
  for (size_t i = before.size(); i-- > 0;) {
    if (!cut.contains(before[i].id) || i >= rows.clips.size()) continue;
    const EditorClip& r = rows.clips[i];
    if (!strictlyInside(t, r.ds, r.de, fps)) continue;
    const double offset = t - r.ds;
    // Story time to source time: with a = 10, rate 2 and ds = 5, t = 8 cuts the source at 16.
    const double at = r.rate * offset + r.a;
    EditorEdit::Clip next = before[i];
    next.id = QUuid::createUuid();
    next.a = at;
    // The transition leads into the clip's start, which stays with the left half; the new clip
    // follows on from it directly.
    next.transition.reset();
    shiftKeys(next.keys, offset);
    for (EditorEdit::AudioMix& m : next.audio) m.fadeIn = 0;
    EditorEdit::Clip& old = edit.clips[i];
    old.b = at;
    for (EditorEdit::AudioMix& m : old.audio) m.fadeOut = 0;
    // Copied before the insertion, which can leave `old` dangling.
    const QUuid oldId = old.id;
    edit.clips.insert(edit.clips.begin() + ptrdiff_t(i) + 1, next);
    moveAttachments(edit, oldId, next.id, at);
  }
}

void trimClipStarts(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& clips,
                    size_t clipIndex, double& newPlayhead, double t) {
  for (size_t i = 0; i < edit.clips.size() && i < rows.clips.size(); ++i) {
    if (!clips.contains(edit.clips[i].id)) continue;
    const EditorClip& r = rows.clips[i];
    if (!strictlyInside(t, r.ds, r.de, fps)) continue;
    edit.clips[i].a = (t - r.ds) * r.rate + r.a;
    // The clip's place in the story stays at r.ds while its front is removed, so what was showing
    // at t now begins there, and the playhead follows it.
    if (i == clipIndex) newPlayhead = r.ds;
  }
}

// Only the out-point moves to t. The clip's own start is unchanged, so there is no playhead to
// correct here.
void trimClipEnds(EditorEdit& edit, const EditorTimeline& rows, double fps, const QSet<QUuid>& clips, double t) {
  for (size_t i = 0; i < edit.clips.size() && i < rows.clips.size(); ++i) {
    if (!clips.contains(edit.clips[i].id)) continue;
    const EditorClip& r = rows.clips[i];
    if (!strictlyInside(t, r.ds, r.de, fps)) continue;
    edit.clips[i].b = (t - r.ds) * r.rate + r.a;
  }
}

// Returns a changed copy and leaves the edit alone; the result is empty when the overlay or its
// media is not found. `s` is the overlay's present start on the story and `t` the wanted new edge.
std::optional<EditorEdit::Overlay> trimmedOverlay(const EditorEdit& edit, const EditorStory& story, double fps,
                                                  const QUuid& id, bool leading, double s, double t) {
  const auto it = std::find_if(edit.overlays.begin(), edit.overlays.end(),
                               [&](const EditorEdit::Overlay& o) { return o.id == id; });
  if (it == edit.overlays.end()) return std::nullopt;
  const EditorEdit::MediaItem* media = mediaOf(edit, it->media);
  if (!media) return std::nullopt;
  EditorEdit::Overlay o = *it;
  const double r = playingRate(o.speed);
  const double e = s + (o.b - o.a) / r;
  const bool picture = media->image.value_or(false);
  if (leading) {
    // Whatever t is, the new start stays at least one frame before the fixed end.
    double n = std::min(t, e - oneFrame(fps));
    if (picture) {
      n = std::max(n, 0.0);
      o.a = 0;
      // The end must stay put, so the length changes by the distance moved: b = 6 at rate 2,
      // starting at 4, ends at 7; moved to 5, it gets (3 - 1) * 2 = 4 and still ends at 7.
      o.b = (it->b / r - (n - s)) * r;
    } else {
      // A video can be pulled left only until its source reaches 0: with a = 4, rate 2 and start
      // 10, no further than 8. The start of the story is a second limit.
      n = std::max(std::max(n, s - o.a / r), 0.0);
      o.a = o.a + (n - s) * r;
    }
    // A new start may lie over another clip, so the overlay is pinned again there.
    const EditorStory::Place pin = EditorStory::locate(story.spans, n);
    o.clip = pin.clip;
    o.anchor = pin.media;
    o.at = pin.time;
  } else {
    // A video ends where its source runs out; a picture has no such end and may last an hour, or
    // its own duration if that is longer.
    const double longest = picture ? std::max(media->duration, 3600.0) : (media->duration - o.a) / r;
    const double end = std::min(std::max(t, s + oneFrame(fps)), s + longest);
    o.b = o.a + (end - s) * r;
  }
  const double length = (o.b - o.a) / r;
  // Fades must fit the new length, with the fade-in served first: at 1 second, fades of 0.8 and
  // 0.5 become 0.8 and 0.2.
  o.fadeIn = std::min(o.fadeIn, length);
  o.fadeOut = std::min(o.fadeOut, length - o.fadeIn);
  return o;
}

}  // namespace pellavo
