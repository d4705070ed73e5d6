// The edit operations as the editor's views reach them: each gathers its
// arguments from the document (selection, playhead, rows) and runs a body of
// ops/ in one transaction.

#include "editor/document/EditorDocument.h"

#include "editor/document/ops/BladeTrims.h"
#include "editor/document/ops/CaptionOps.h"
#include "editor/document/ops/ClipOps.h"
#include "editor/document/ops/EditorClipboard.h"
#include "editor/document/ops/RangeRemoval.h"
#include "editor/model/CaptionPhrases.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

// Turns editor commands into edits: blades and trims, range removal, the clipboard, clip settings,
// moves between the story and the overlays, and captions. A command reads the selection, the
// playhead or the rows, checks whether it applies, and passes what it found to a body run by
// change(). Rows that a body needs are copied first, so it works from the timeline as it was
// before its edit. Selection and playhead are updated after the edit, since they describe its
// result.
void EditorDocument::splitAtPlayhead() {
  const BladeTargets targets = bladeTargets(selection_, timeline_, playhead_);
  if (timeline_.clips.empty()) return;
  std::optional<QSet<QUuid>> clips;
  // An absent set differs from an empty one: absent means there were no targets at all, while
  // empty means that only attached items are to be cut.
  if (!targets.empty()) clips = targets.clips;
  splitAt(clips, targets.attached, playhead_);
}

void EditorDocument::splitAt(const std::optional<QSet<QUuid>>& clips, const QSet<QUuid>& items, double t) {
  if (timeline_.clips.empty()) return;
  // Found on the rows before the edit, in the same state as the copy below, so the index and the
  // rows agree.
  const size_t index = clipIndexAt(timeline_.clips, t);
  const EditorTimeline rows = timeline_;
  change([&](EditorEdit& e) { bladeEdit(e, rows, fps_, items, clips, index, t); });
}

void EditorDocument::trimStartToPlayhead() { trimToPlayhead(true); }

void EditorDocument::trimEndToPlayhead() { trimToPlayhead(false); }

// Cuts overlays first, then titles, then clips, as several transactions grouped by the gesture
// flags. The playhead is read once at the top so that each step cuts at the same time. Only a
// leading trim moves the playhead, and it does so last.
void EditorDocument::trimToPlayhead(bool leading) {
  const double p = playhead_;
  BladeTargets targets = bladeTargets(selection_, timeline_, p);
  if (timeline_.clips.empty()) return;
  const size_t index = clipIndexAt(timeline_.clips, p);
  // Without targets the clip under the playhead is trimmed. The return above guarantees there is a
  // clip to index.
  if (targets.empty()) targets.clips.insert(timeline_.clips[index].id);
  // Every transaction of one press is one undo step.
  gesture_ = true;
  gestureRecorded_ = false;
  // The loops below run edits while they walk the rows, so they walk a copy and not the live
  // timeline.
  const EditorTimeline before = timeline_;
  for (const EditorAttached& row : before.overlayClips)
    if (targets.attached.contains(row.item) && row.start < p && p < row.end)
      setOverlayEdge(row.item, leading, row.start, p);
  for (const EditorAttached& row : before.titleClips) {
    // The comparisons are strict: a playhead exactly on an edge has nothing to cut off.
    if (!targets.attached.contains(row.item) || !(row.start < p && p < row.end)) continue;
    const QUuid id = row.item;
    Touched touched;
    touched.items.insert(id);
    const EditorStory story = timeline_.story;
    change(touched, [&](EditorEdit& e) {
      for (EditorEdit::TitleItem& x : e.titles) {
        if (x.id != id) continue;
        if (leading) {
          // The end stays put while the start moves to the playhead. With a row start of 2, a
          // length of 5 and a playhead at 4, the end is 7, the new start 4 and the new length 3.
          const double end = row.start + x.length;
          const double s = std::max(0.0, std::min(p, end - oneFrame(fps_)));
          x.length = end - s;
          // The new start needs a new anchor; otherwise the title would keep its old start and
          // lose its tail instead.
          const EditorStory::Place pin = EditorStory::locate(story.spans, s);
          x.clip = pin.clip;
          x.anchor = pin.media;
          x.at = pin.time;
        } else {
          // The start and the anchor stay, so the length alone changes, to no less than one frame.
          x.length = std::max(oneFrame(fps_), p - row.start);
        }
        break;
      }
    });
  }
  // Begins as the playhead and goes to trimClipStarts; its value afterwards is where the playhead
  // is put.
  double next = p;
  // Taken again here, because the edits above have changed overlays and titles since the first
  // copy.
  const EditorTimeline rows = timeline_;
  change([&](EditorEdit& e) {
    // The titles and overlays changed above do not move the clips, so their rows still align.
    if (leading) trimClipStarts(e, rows, fps_, targets.clips, index, next, p);
    else trimClipEnds(e, rows, fps_, targets.clips, p);
  });
  if (leading) setPlayhead(next);
  // Left set, the flags would make later edits count as part of this press.
  gesture_ = gestureRecorded_ = false;
}

// The trimmed overlay is worked out before the transaction, so when there is no result, no edit is
// made.
void EditorDocument::setOverlayEdge(const QUuid& overlay, bool leading, double start, double t) {
  const auto trimmed = trimmedOverlay(edit_, timeline_.story, fps_, overlay, leading, start, t);
  if (!trimmed) return;
  Touched touched;
  touched.items.insert(overlay);
  change(touched, [&](EditorEdit& e) {
    for (EditorEdit::Overlay& o : e.overlays)
      if (o.id == overlay) {
        o = *trimmed;
        break;
      }
  });
}

// Accepts the two ends in either order and holds them within the timeline: 8 and 3 on a 6 second
// timeline become 3 to 6. A range of half a frame or less does nothing.
void EditorDocument::removeRange(double a, double b) {
  const double lo = std::max(std::min(a, b), 0.0);
  const double hi = std::min(std::max(a, b), duration());
  if (!(hi - lo > halfFrame(fps_))) return;
  QSet<QUuid> overlays, titles;
  QSet<QString> moments;
  // Attached items are chosen by where they start, with lo included and hi left out. For a range
  // from 3 to 6, an item from 3 to 9 is listed, while one from 2 to 5 and one starting at 6 are
  // not.
  for (const EditorAttached& r : timeline_.overlayClips)
    if (lo <= r.start && r.start < hi) overlays.insert(r.item);
  for (const EditorAttached& r : timeline_.titleClips)
    if (lo <= r.start && r.start < hi) titles.insert(r.item);
  for (const EditorMomentClip& r : timeline_.momentClips)
    if (lo <= r.start && r.start < hi) moments.insert(r.key);
  const EditorTimeline rows = timeline_;
  change([&](EditorEdit& e) { rippleRemove(e, rows, overlays, titles, moments, lo, hi); });
  // The playhead goes to where the range began. The selection and the in and out points are
  // cleared because they referred to the timeline before the removal.
  setPlayhead(lo);
  setSelection({});
  setInPoint(std::nullopt);
  setOutPoint(std::nullopt);
}

// With nothing selected, the range between the in and out points is removed, provided both are set
// and in order. Otherwise the selected items go.
void EditorDocument::rippleDelete() {
  if (selection_.isEmpty()) {
    if (inPoint_ && outPoint_ && *outPoint_ > *inPoint_) removeRange(*inPoint_, *outPoint_);
    return;
  }
  // The earliest start among the selected clips, read now because their rows will be gone after
  // the edit. It stays empty when no clip is selected, and the playhead is then left where it is.
  std::optional<double> first;
  for (const EditorClip& c : timeline_.clips)
    if (selection_.contains(EditorItem::clip(c.id))) first = std::min(first.value_or(c.ds), c.ds);
  const QSet<EditorItem> selected = selection_;
  change([&](EditorEdit& e) { deleteItems(e, selected); });
  setSelection({});
  // duration() is read after the edit, so the limit is the shortened timeline. Deleting a last
  // clip that ran from 8 to 10 leaves 8 seconds, and the playhead stops one frame before 8.
  if (first) setPlayhead(std::min(*first, std::max(duration() - oneFrame(fps_), 0.0)));
}

void EditorDocument::removeTitle(const QUuid& id) {
  removeItem(EditorItem::title(id), [&](EditorEdit& e) {
    std::erase_if(e.titles, [&](const EditorEdit::TitleItem& x) { return x.id == id; });
  });
}

void EditorDocument::copySelection() {
  EditorClipboard copied = copyItems(edit_, timeline_, selection_);
  // If nothing could be copied, the earlier contents of the clipboard are kept.
  if (!copied.empty()) EditorClipboard::shared() = std::move(copied);
}

void EditorDocument::pasteAtPlayhead() {
  const EditorClipboard& clipboard = EditorClipboard::shared();
  if (clipboard.empty()) return;
  QSet<EditorItem> pasted;
  const EditorTimeline rows = timeline_;
  const double p = playhead_;
  change([&](EditorEdit& e) {
    // Emptied at the start of the body, so the final selection holds only what the last run
    // pasted.
    pasted.clear();
    pasteClipboard(e, rows, fps_, clipboard, p, pasted);
  });
  setSelection(std::move(pasted));
}

void EditorDocument::selectAll() { setSelection(allItems(edit_, timeline_)); }

// Gives each phrase of caption words its place on the timeline. The result is cached under
// revision_, so a change to the captions or clips shows up here only once the revision has moved
// on. A block starts at the earliest and ends at the latest time found among its words.
std::vector<EditorDocument::CaptionBlock> EditorDocument::captionBlocks() const {
  if (captionCache_ && captionCache_->first == revision_) return captionCache_->second;
  std::vector<CaptionBlock> blocks;
  const std::vector<SilenceCut::Span> none;
  const std::vector<SilenceCut::Span>& words = edit_.captions ? *edit_.captions : none;
  // Clips of the caption source that are not played too fast to read.
  std::vector<const EditorClip*> clips;
  for (const EditorClip& c : timeline_.clips)
    if (c.media == edit_.captionMedia && c.rate <= 1.5) clips.push_back(&c);
  // Source time to timeline time: held within the clip's source range, then divided by the rate.
  // With ds 10, a 4 and rate 1.25, source time 9 lands at 10 + 5 / 1.25 = 14.
  const auto storyTime = [](const EditorClip& c, double t) { return c.ds + (std::min(c.b, std::max(t, c.a)) - c.a) / c.rate; };
  for (const std::vector<size_t>& line : captionPhrases(words)) {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    QStringList texts;
    for (size_t i : line) {
      const SilenceCut::Span& w = words[i];
      texts << w.text.value_or(QString());
      // Start and end are looked up separately, since a word can begin in one clip and end in
      // another. A start equal to b belongs to the next clip and an end equal to a to the one
      // before; the small tolerance absorbs rounding at the other edge.
      for (const EditorClip* c : clips)
        if (c->a - 0.0001 <= w.start && w.start < c->b) {
          start = std::min(start, storyTime(*c, w.start));
          break;
        }
      for (const EditorClip* c : clips)
        if (c->a < w.end && w.end <= c->b + 0.0001) {
          end = std::max(end, storyTime(*c, w.end));
          break;
        }
    }
    // If no word has its start or its end in a usable clip, that value stays infinite and the
    // phrase gets no block.
    if (!std::isfinite(start) || !(start < end)) continue;
    CaptionBlock b;
    // The index of the first word identifies the block; moveCaptionBlock and resizeCaptionBlock
    // take such an index.
    b.first = int64_t(line.front());
    for (size_t i : line) b.indices.push_back(int64_t(i));
    b.start = start;
    b.end = end;
    b.text = texts.join(QLatin1Char(' '));
    blocks.push_back(std::move(b));
  }
  captionCache_.emplace(revision_, blocks);
  return blocks;
}

}  // namespace pellavo

namespace pellavo {

void EditorDocument::setClipSpeed(const QUuid& clip, double speed) {
  change([&](EditorEdit& e) { setClipSpeedBody(e, clip, speed); });
}

void EditorDocument::setClipCrop(const QUuid& clip, double x, double y, double w, double h) {
  change([&](EditorEdit& e) { setClipCropBody(e, clip, NRect{x, y, w, h}); });
}

void EditorDocument::setClipScene(const QUuid& clip, const std::optional<StudioScene>& scene) {
  change([&](EditorEdit& e) { setClipSceneBody(e, clip, scene); });
}

void EditorDocument::setTransition(const QUuid& clip, const std::optional<EditorEdit::Transition>& transition) {
  change([&](EditorEdit& e) { setTransitionBody(e, clip, transition); });
}

void EditorDocument::setClipEdge(const QUuid& clip, bool start, double sourceTime) {
  change([&](EditorEdit& e) { setClipEdgeBody(e, clip, start, sourceTime, length_, fps_); });
}

void EditorDocument::rollCut(const QUuid& clip, double storyDelta) {
  change([&](EditorEdit& e) { rollCutBody(e, clip, storyDelta, length_, fps_); });
}

// The length is held between 0.5 and 600 seconds, so 0.2 becomes 0.5 and 900 becomes 600.
void EditorDocument::setMomentLength(const QString& moment, double length) {
  change([&](EditorEdit& e) {
    for (EditorEdit::MomentItem& m : e.moments)
      if (m.id == moment) {
        m.length = std::clamp(length, 0.5, 600.0);
        break;
      }
  });
}

void EditorDocument::setBackground(const std::optional<Background>& background) {
  change([&](EditorEdit& e) { e.background = background; });
}

// An empty set returns before change(), so no transaction is opened for it.
void EditorDocument::reorderClips(const QSet<QUuid>& clips, int64_t target) {
  if (clips.isEmpty()) return;
  change([&](EditorEdit& e) { reorderClipsBody(e, clips, target); });
}

// Moves a clip out of the story into an overlay and selects the overlay. At least two clips are
// required, so the story is not emptied, and the clip must refer to media that has video or is an
// image. A refusal returns false before any edit is made.
bool EditorDocument::liftClip(const QUuid& clip, double t) {
  if (timeline_.clips.size() < 2) return false;
  const auto index = editClipIndex(clip);
  // The index found in the edit is also used for the timeline's rows, so this relies on both lists
  // having the same order.
  if (!index || *index >= timeline_.clips.size()) return false;
  const EditorEdit::Clip& c = edit_.clips[*index];
  if (!c.media) return false;
  const auto media = std::find_if(edit_.media.begin(), edit_.media.end(),
                                  [&](const EditorEdit::MediaItem& m) { return m.id == *c.media; });
  if (media == edit_.media.end() || !(media->hasVideo || media->image.value_or(false))) return false;
  const EditorClip row = timeline_.clips[*index];
  const std::vector<EditorStory::Span> spans = timeline_.story.spans;
  QUuid made;
  change([&](EditorEdit& e) { made = liftClipBody(e, *index, row.ds, row.de - row.ds, spans, t); });
  setSelection({EditorItem::overlay(made)});
  return true;
}

// The reverse of liftClip: the overlay becomes a story clip at the given index, under the same
// demand for video or an image.
bool EditorDocument::lowerOverlay(const QUuid& overlay, int64_t index) {
  const auto o = std::find_if(edit_.overlays.begin(), edit_.overlays.end(),
                              [&](const EditorEdit::Overlay& x) { return x.id == overlay; });
  if (o == edit_.overlays.end()) return false;
  const auto media = std::find_if(edit_.media.begin(), edit_.media.end(),
                                  [&](const EditorEdit::MediaItem& m) { return m.id == o->media; });
  if (media == edit_.media.end() || !(media->hasVideo || media->image.value_or(false))) return false;
  // o points into the list that the edit may alter, so the body is given a copy that stays valid.
  const EditorEdit::Overlay copy = *o;
  QUuid made;
  change([&](EditorEdit& e) { made = lowerOverlayBody(e, copy, index); });
  setSelection({EditorItem::clip(made)});
  return true;
}

// A selected transition comes first, then the first selected clip that has a cut before it, then
// the cut nearest the playhead. The loops start at 1 because the first clip has no cut before it.
// With clips starting at 0, 4 and 9 and the playhead at 7, the distances are 3 and 2, so the third
// clip is returned.
std::optional<QUuid> EditorDocument::transitionTarget() const {
  for (const EditorItem& item : selection_)
    if (item.kind == EditorItem::Kind::transition) return item.id;
  for (size_t i = 1; i < timeline_.clips.size(); ++i)
    if (selection_.contains(EditorItem::clip(timeline_.clips[i].id))) return timeline_.clips[i].id;
  if (timeline_.clips.size() < 2) return std::nullopt;
  size_t best = 1;
  for (size_t i = 2; i < timeline_.clips.size(); ++i)
    if (std::abs(timeline_.clips[i].ds - playhead_) < std::abs(timeline_.clips[best].ds - playhead_)) best = i;
  return timeline_.clips[best].id;
}

// Drops just this item from the selection, so the other selected items stay selected.
void EditorDocument::removeItem(const EditorItem& item, const std::function<void(EditorEdit&)>& body) {
  change(body);
  QSet<EditorItem> kept = selection_;
  kept.remove(item);
  setSelection(std::move(kept));
}

void EditorDocument::bumpRevision() {
  ++revision_;
  emit revisionChanged();
}

}  // namespace pellavo

namespace pellavo {

// The way back from storyTime in captionBlocks: with ds 10, a 4 and rate 1.25, timeline time 14
// gives source time 9. Both ends count as inside, so at a cut the earlier of two usable clips
// wins.
std::optional<double> EditorDocument::captionSourceTime(double t) const {
  for (const EditorClip& c : timeline_.clips)
    if (c.media == edit_.captionMedia && c.rate <= 1.5 && c.ds <= t && t <= c.de) return (t - c.ds) * c.rate + c.a;
  return std::nullopt;
}

void EditorDocument::moveCaptionBlock(int64_t first, double delta) {
  if (!edit_.captions || first < 0) return;
  std::vector<SilenceCut::Span> words = *edit_.captions;
  if (size_t(first) >= words.size()) return;
  // The drag is in story seconds; the words are timed in the source.
  const SilenceCut::Span& f = words[size_t(first)];
  for (const EditorClip& c : timeline_.clips)
    if (c.media == edit_.captionMedia && c.a <= f.start && f.start <= c.b) {
      // Scaled by the rate of the clip where the first word starts: a drag of 2 seconds over a
      // clip at rate 1.5 moves the words by 3 source seconds.
      delta *= c.rate;
      break;
    }
  // The words are moved in a copy, so a refused move leaves the edit as it was.
  if (!moveCaptionWords(words, size_t(first), delta)) return;
  change([&](EditorEdit& e) { e.captions = words; });
}

// The dragged edge is turned into source time first. Where no usable caption clip lies under it,
// nothing changes.
void EditorDocument::resizeCaptionBlock(int64_t first, bool leading, double time) {
  if (!edit_.captions || first < 0) return;
  const auto t = captionSourceTime(time);
  if (!t) return;
  std::vector<SilenceCut::Span> words = *edit_.captions;
  if (!resizeCaptionWords(words, size_t(first), leading, *t)) return;
  change([&](EditorEdit& e) { e.captions = words; });
}

void EditorDocument::storeCaptionStyle(const EditorEdit::CaptionStyle& style) {
  change([&](EditorEdit& e) { e.captionStyle = style; });
}

// The parameter named change hides the member function here, so calling it runs the caller's
// callback on a copy of the style. The edit is made by storeCaptionStyle, and only if the style
// really differs. A key sends it through coalesce(); without one it is stored directly.
void EditorDocument::updateCaptionStyle(const std::optional<QString>& key,
                                        const std::function<void(EditorEdit::CaptionStyle&)>& change) {
  const EditorEdit::CaptionStyle current = edit_.captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  change(next);
  if (next == current) return;
  if (key) coalesce(*key, [&] { storeCaptionStyle(next); });
  else storeCaptionStyle(next);
}

void EditorDocument::setCaptionText(const std::vector<int64_t>& indices, const QString& text) {
  if (!edit_.captions) return;
  auto words = retypeCaptionWords(*edit_.captions, indices, text);
  if (!words) return;
  change([&](EditorEdit& e) {
    // When no words remain, the captions are removed altogether and not kept as an empty list.
    if (words->empty()) e.captions.reset();
    else e.captions = std::move(*words);
  });
}

int64_t EditorDocument::replaceCaptionWords(const QString& find, const QString& replacement) {
  if (!edit_.captions) return 0;
  // The namespace is spelled out because the plain name would find this member function, not the
  // free function that does the replacing.
  auto replaced = pellavo::replaceCaptionWords(*edit_.captions, find, replacement);
  if (replaced.second == 0) return 0;
  change([&](EditorEdit& e) {
    if (replaced.first.empty()) e.captions.reset();
    else e.captions = std::move(replaced.first);
  });
  return replaced.second;
}

// Percent is stored as a fraction, so 85 becomes 0.85. Position and scale use separate keys, which
// keeps a change of one from being coalesced with a change of the other.
void EditorDocument::setCaptionY(double percent) {
  const EditorEdit::CaptionStyle current = edit_.captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  next.y = percent / 100;
  if (next == current) return;
  coalesce(QStringLiteral("cap-y"), [&] { storeCaptionStyle(next); });
}

void EditorDocument::setCaptionScale(double percent) {
  const EditorEdit::CaptionStyle current = edit_.captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  next.scale = percent / 100;
  if (next == current) return;
  coalesce(QStringLiteral("cap-s"), [&] { storeCaptionStyle(next); });
}

}  // namespace pellavo
