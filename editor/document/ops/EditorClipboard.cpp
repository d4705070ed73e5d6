/*
 * Copies selected items by value and pastes them at a story time under new ids. Copying takes
 * story starts from the derived rows and stores them as offsets from the earliest selected item
 * that is not a clip. Pasting puts the clips in first, works out the story again from the changed
 * track, and then locates each moment, overlay and title in it to pin it to the clip found there.
 * Music keeps plain story times throughout.
 */
#include "editor/document/ops/EditorClipboard.h"

#include "editor/document/ops/BladeTrims.h"
#include "editor/model/EditorStory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

namespace {

// Returns a pointer into the list, valid only until the list changes, or null when the id is not
// there.
template <class List, class Id>
const typename List::value_type* firstWithId(const List& list, const Id& id) {
  for (const auto& x : list)
    if (x.id == id) return &x;
  return nullptr;
}

QString newMomentId() { return QStringLiteral("e") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

EditorClipboard copyItems(const EditorEdit& edit, const EditorTimeline& rows, const QSet<EditorItem>& selection) {
  EditorClipboard c;
  for (const EditorEdit::Clip& clip : edit.clips) {
    if (!selection.contains(EditorItem::clip(clip.id))) continue;
    c.clips.push_back(clip);
    std::vector<EditorEdit::LookItem> looks;
    for (const EditorEdit::LookItem& l : edit.looks)
      if (l.clip == clip.id) looks.push_back(l);
    // Looks are kept under the id of the clip they were copied from; pasting looks them up by it
    // and moves them to the new id.
    if (!looks.empty()) c.clipLooks.insert(clip.id, std::move(looks));
  }
  for (const EditorEdit::LookItem& l : edit.looks)
    if (l.overlay && selection.contains(EditorItem::overlay(*l.overlay))) c.overlayLooks[*l.overlay].push_back(l);

  // Infinity lets the first item found set the origin. An overlay at 12 and a title at 15 get the
  // offsets 0 and 3, and pasted at 40 they land at 40 and 43.
  double origin = std::numeric_limits<double>::infinity();
  std::vector<const EditorMomentClip*> moments;
  std::vector<const EditorLookClip*> looks;
  std::vector<const EditorEdit::MusicItem*> music;
  std::vector<const EditorAttached*> overlays, titles;
  for (const EditorMomentClip& r : rows.momentClips)
    if (selection.contains(EditorItem::moment(r.key))) moments.push_back(&r), origin = std::min(origin, r.start);
  for (const EditorLookClip& r : rows.lookClips)
    if (selection.contains(EditorItem::look(r.item))) looks.push_back(&r), origin = std::min(origin, r.start);
  for (const EditorEdit::MusicItem& m : edit.music)
    if (selection.contains(EditorItem::music(m.id))) music.push_back(&m), origin = std::min(origin, m.start);
  for (const EditorAttached& r : rows.overlayClips)
    if (selection.contains(EditorItem::overlay(r.item))) overlays.push_back(&r), origin = std::min(origin, r.start);
  for (const EditorAttached& r : rows.titleClips)
    if (selection.contains(EditorItem::title(r.item))) titles.push_back(&r), origin = std::min(origin, r.start);
  // With only clips selected, nothing has set the origin.
  if (!std::isfinite(origin)) origin = 0;

  QSet<QString> seenMoments;
  for (const EditorMomentClip* r : moments) {
    const auto* item = firstWithId(edit.moments, r->key);
    // An item can be met in more than one row; it is copied once, with the offset of its first
    // row. Rows whose item is no longer in the edit are passed over.
    if (!item || seenMoments.contains(r->key)) continue;
    seenMoments.insert(r->key);
    c.moments.push_back({*item, r->start - origin});
  }
  QSet<QUuid> seen;
  const auto take = [&](const auto& list, const auto& rowsOf, auto& out) {
    for (const auto* r : rowsOf) {
      const auto* item = firstWithId(list, r->item);
      if (!item || seen.contains(r->item)) continue;
      seen.insert(r->item);
      out.push_back({*item, r->start - origin});
    }
  };
  take(edit.looks, looks, c.looks);
  take(edit.overlays, overlays, c.overlays);
  take(edit.titles, titles, c.titles);
  for (const EditorEdit::MusicItem* m : music) c.music.push_back({*m, m->start - origin});
  return c;
}

// `rows` must describe `edit` as it is before the call, since a row index is used as a clip index.
// `pasted` is only added to, never cleared here.
void pasteClipboard(EditorEdit& edit, const EditorTimeline& rows, double fps, const EditorClipboard& clipboard,
                    double p, QSet<EditorItem>& pasted) {
  const double f = oneFrame(fps);
  const bool withClips = !clipboard.clips.empty();
  if (withClips) {
    // The end of the track is the place when there are no rows.
    size_t k = edit.clips.size();
    if (!rows.clips.empty()) {
      const size_t i = clipIndexAt(rows.clips, p);
      const EditorClip& r = rows.clips[i];
      // Within half a frame of a clip's edge the paste goes beside the clip, so no piece shorter
      // than that is cut off.
      if (p <= r.ds + f / 2) k = i;
      else if (p >= r.de - f / 2) k = i + 1;
      else if (i < edit.clips.size()) {
        // Story time to source time: for a clip starting at 10 in the story, with `a` 3 and rate
        // 2, a paste at 12 cuts at (12 - 10) * 2 + 3 = 7.
        const double cut = (p - r.ds) * r.rate + r.a;
        // The copy is taken before the first half is shortened, so it keeps the old end. Its
        // transition goes because it belongs to the start of the first half.
        EditorEdit::Clip second = edit.clips[i];
        second.id = QUuid::createUuid();
        second.a = cut;
        second.transition.reset();
        edit.clips[i].b = cut;
        edit.clips.insert(edit.clips.begin() + ptrdiff_t(i) + 1, second);
        // Both halves are in the track by now; whatever is pinned at or after the cut goes over to
        // the second.
        moveAttachments(edit, edit.clips[i].id, second.id, cut);
        k = i + 1;
      }
    }
    std::vector<EditorEdit::Clip> made;
    for (const EditorEdit::Clip& clip : clipboard.clips) {
      EditorEdit::Clip copy = clip;
      copy.id = QUuid::createUuid();
      made.push_back(std::move(copy));
    }
    edit.clips.insert(edit.clips.begin() + ptrdiff_t(std::min(k, edit.clips.size())), made.begin(), made.end());
    for (size_t n = 0; n < made.size(); ++n) {
      // `made` and the clipboard's clips run in the same order, so index n pairs each new clip
      // with the old id its looks are stored under.
      for (const EditorEdit::LookItem& l : clipboard.clipLooks.value(clipboard.clips[n].id)) {
        EditorEdit::LookItem copy = l;
        copy.id = QUuid::createUuid();
        copy.clip = made[n].id;
        edit.looks.push_back(std::move(copy));
      }
      pasted.insert(EditorItem::clip(made[n].id));
    }
    // The first clip has nothing before it to come from, and a pasted clip may have brought its
    // transition along.
    edit.clips.front().transition.reset();
  }

  // The spans come from the edit and not from `rows`, which still show the track without the
  // pasted clips.
  const EditorStory story = EditorEdit::spans(edit.clips);
  for (const auto& [item, offset] : clipboard.moments) {
    EditorEdit::MomentItem copy = item;
    copy.id = newMomentId();
    copy.lane.reset();
    double t = p + offset;
    // An item of the recording never lands past the last frame of the story.
    if (copy.recorded) t = std::min(t, std::max(story.end - f, 0.0));
    const EditorStory::Place place = EditorStory::locate(story.spans, t);
    copy.clip = place.clip;
    copy.media = place.media;
    copy.start = place.time;
    pasted.insert(EditorItem::moment(copy.id));
    edit.moments.push_back(std::move(copy));
  }
  // Looks copied on their own need a clip under the playhead; past the end of the story they are
  // not pasted.
  if (!withClips && p < story.end && !clipboard.looks.empty()) {
    const EditorStory::Place place = EditorStory::locate(story.spans, p);
    const auto* hostPtr = place.clip ? firstWithId(edit.clips, *place.clip) : nullptr;
    if (hostPtr) {
      const EditorEdit::Clip host = *hostPtr;
      using Kind = EditorEdit::LookItem::Kind;
      for (const auto& entry : clipboard.looks) {
        // Every look lands on the clip under the playhead, whole: its offset is not used.
        const EditorEdit::LookItem& item = entry.item;
        if (item.kind == Kind::lens) {
          // A clip keeps one lens, so a pasted one replaces it. A look whose effect the clip
          // already has is skipped and does not appear in `pasted`.
          std::erase_if(edit.looks, [&](const EditorEdit::LookItem& l) { return l.clip == host.id && l.kind == Kind::lens; });
        } else if (std::any_of(edit.looks.begin(), edit.looks.end(), [&](const EditorEdit::LookItem& l) {
                     return l.clip == host.id && l.kind == Kind::look && l.effect == item.effect;
                   })) {
          continue;
        }
        EditorEdit::LookItem copy = item;
        copy.id = QUuid::createUuid();
        copy.lane.reset();
        copy.clip = host.id;
        copy.overlay.reset();
        copy.media = host.media;
        // The copied range belongs to another source, so the look is stretched over the host's
        // whole range.
        copy.a = host.a;
        copy.b = host.b;
        pasted.insert(EditorItem::look(copy.id));
        edit.looks.push_back(std::move(copy));
      }
    }
  }
  for (const auto& [item, offset] : clipboard.music) {
    EditorEdit::MusicItem copy = item;
    copy.id = QUuid::createUuid();
    copy.start = p + offset;
    pasted.insert(EditorItem::music(copy.id));
    edit.music.push_back(std::move(copy));
  }
  // Overlays and titles copied together with clips are not pasted; beside clips and their own
  // looks, only moments and music are.
  if (withClips) return;
  for (const auto& [item, offset] : clipboard.overlays) {
    EditorEdit::Overlay copy = item;
    copy.id = QUuid::createUuid();
    copy.lane.reset();
    // Unlike recorded moments, the time is not held inside the story here; the overlay takes
    // whatever place is found for it.
    const EditorStory::Place place = EditorStory::locate(story.spans, p + offset);
    copy.clip = place.clip;
    copy.anchor = place.media;
    copy.at = place.time;
    pasted.insert(EditorItem::overlay(copy.id));
    // The clipboard keys these looks by the copied overlay's old id, which is why `item.id` is
    // used and not the new one.
    for (const EditorEdit::LookItem& l : clipboard.overlayLooks.value(item.id)) {
      EditorEdit::LookItem look = l;
      look.id = QUuid::createUuid();
      look.overlay = copy.id;
      edit.looks.push_back(std::move(look));
    }
    edit.overlays.push_back(std::move(copy));
  }
  // Titles are placed like overlays but have no looks to bring along.
  for (const auto& [item, offset] : clipboard.titles) {
    EditorEdit::TitleItem copy = item;
    copy.id = QUuid::createUuid();
    copy.lane.reset();
    const EditorStory::Place place = EditorStory::locate(story.spans, p + offset);
    copy.clip = place.clip;
    copy.anchor = place.media;
    copy.at = place.time;
    pasted.insert(EditorItem::title(copy.id));
    edit.titles.push_back(std::move(copy));
  }
}

// Moments and looks count only if they have a row, and overlays and titles are read from the rows
// directly. Clips and music are taken from the edit whether or not they have rows.
QSet<EditorItem> allItems(const EditorEdit& edit, const EditorTimeline& rows) {
  QSet<EditorItem> all;
  for (const EditorEdit::Clip& c : edit.clips) all.insert(EditorItem::clip(c.id));
  for (const EditorEdit::MomentItem& m : edit.moments)
    if (std::any_of(rows.momentClips.begin(), rows.momentClips.end(), [&](const EditorMomentClip& r) { return r.key == m.id; }))
      all.insert(EditorItem::moment(m.id));
  for (const EditorEdit::LookItem& l : edit.looks)
    if (std::any_of(rows.lookClips.begin(), rows.lookClips.end(), [&](const EditorLookClip& r) { return r.item == l.id; }))
      all.insert(EditorItem::look(l.id));
  for (const EditorEdit::MusicItem& m : edit.music) all.insert(EditorItem::music(m.id));
  for (const EditorAttached& r : rows.overlayClips) all.insert(EditorItem::overlay(r.item));
  for (const EditorAttached& r : rows.titleClips) all.insert(EditorItem::title(r.item));
  return all;
}

}  // namespace pellavo
