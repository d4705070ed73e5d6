// The cuts, trims, clipboard, clip settings and caption edits: each gathers
// its arguments from the document (selection, playhead, rows) and runs a body
// of ops/ in one transaction of the history.

#include "editor/document/EditorOperations.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorHistory.h"

#include "editor/document/ops/BladeTrims.h"
#include "editor/document/ops/CaptionOps.h"
#include "editor/document/ops/ClipOps.h"
#include "editor/document/ops/EditorClipboard.h"
#include "editor/document/ops/RangeRemoval.h"
#include "editor/model/CaptionPhrases.h"
#include "platform/SerialQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

EditorOperations::EditorOperations(EditorDocument& document, EditorHistory& history)
    : document_(document), history_(history) {}

// A music copy under way finishes first; its result finds no document.
EditorOperations::~EditorOperations() = default;

void EditorOperations::splitAtPlayhead() {
  // An absent set and an empty one mean different things to bladeEdit. The set stays absent when
  // there was no target at all; a hit on attached items alone passes an empty set of clips beside
  // them.
  const BladeTargets targets = bladeTargets(document_.selection(), document_.timeline(), document_.playhead());
  if (document_.timeline().clips.empty()) return;
  std::optional<QSet<QUuid>> clips;
  if (!targets.empty()) clips = targets.clips;
  splitAt(clips, targets.attached, document_.playhead());
}

void EditorOperations::splitAt(const std::optional<QSet<QUuid>>& clips, const QSet<QUuid>& items, double t) {
  if (document_.timeline().clips.empty()) return;
  const size_t index = clipIndexAt(document_.timeline().clips, t);
  // The rows from before the cut, matching the index just found on them. The empty check above
  // comes first because that index needs at least one clip.
  const EditorTimeline rows = document_.timeline();
  history_.change([&](EditorEdit& e) { bladeEdit(e, rows, document_.fps(), items, clips, index, t); });
}

void EditorOperations::trimStartToPlayhead() { trimToPlayhead(true); }

void EditorOperations::trimEndToPlayhead() { trimToPlayhead(false); }

// Trims overlays, then titles, then clips, each in transactions of its own. The press opens after
// the early return, so no path leaves it open and later changes cannot slip into this step.
void EditorOperations::trimToPlayhead(bool leading) {
  const double p = document_.playhead();
  BladeTargets targets = bladeTargets(document_.selection(), document_.timeline(), p);
  if (document_.timeline().clips.empty()) return;
  const size_t index = clipIndexAt(document_.timeline().clips, p);
  // With nothing targeted, the clip under the playhead is trimmed.
  if (targets.empty()) targets.clips.insert(document_.timeline().clips[index].id);
  // Every transaction of one press is one undo step.
  history_.beginPress();
  // The loops walk a copy, because each transaction inside them replaces the document's edit while
  // they are still running.
  const EditorTimeline before = document_.timeline();
  for (const EditorAttached& row : before.overlayClips)
    if (targets.attached.contains(row.item) && row.start < p && p < row.end)
      setOverlayEdge(row.item, leading, row.start, p);
  for (const EditorAttached& row : before.titleClips) {
    // Strict on both sides: a title that merely touches the playhead with an edge has nothing to
    // trim.
    if (!targets.attached.contains(row.item) || !(row.start < p && p < row.end)) continue;
    const QUuid id = row.item;
    Touched touched;
    touched.items.insert(id);
    const EditorStory story = document_.timeline().story;
    history_.change(touched, [&](EditorEdit& e) {
      for (EditorEdit::TitleItem& x : e.titles) {
        if (x.id != id) continue;
        // The end stays and the start moves. A title from 2 s with length 5 ends at 7; with the
        // playhead at 4 it gets length 3 and is pinned anew at 4, since its old pin belongs to the
        // old start. A playhead inside the last frame is pulled back so that one frame remains.
        if (leading) {
          const double end = row.start + x.length;
          const double s = std::max(0.0, std::min(p, end - oneFrame(document_.fps())));
          x.length = end - s;
          const EditorStory::Place pin = EditorStory::locate(story.spans, s);
          x.clip = pin.clip;
          x.anchor = pin.media;
          x.at = pin.time;
        } else {
          // The start and its pin stay, so only the length changes: from 2 s with the playhead at
          // 4 it becomes 2, and never less than one frame.
          x.length = std::max(oneFrame(document_.fps()), p - row.start);
        }
        break;
      }
    });
  }
  // Goes into the leading trim together with the playhead and is read after the transaction as the
  // new playhead. A trailing trim leaves the playhead where it is.
  double next = p;
  const EditorTimeline rows = document_.timeline();
  history_.change([&](EditorEdit& e) {
    // The titles and overlays changed above do not move the clips, so their rows still align.
    if (leading) trimClipStarts(e, rows, document_.fps(), targets.clips, index, next, p);
    else trimClipEnds(e, rows, document_.fps(), targets.clips, p);
  });
  if (leading) document_.setPlayhead(next);
  history_.endPress();
}

// Works out the trimmed overlay first, so that a refused trim opens no transaction. The id in
// `touched` tells the lane assignment which item was resized.
void EditorOperations::setOverlayEdge(const QUuid& overlay, bool leading, double start, double t) {
  const auto trimmed =
      trimmedOverlay(document_.edit(), document_.timeline().story, document_.fps(), overlay, leading, start, t);
  if (!trimmed) return;
  Touched touched;
  touched.items.insert(overlay);
  history_.change(touched, [&](EditorEdit& e) {
    for (EditorEdit::Overlay& o : e.overlays)
      if (o.id == overlay) {
        o = *trimmed;
        break;
      }
  });
}

void EditorOperations::removeRange(double a, double b) {
  // The bounds may come in either order and are cut to the document: 12 and 8 on a project of 10 s
  // give 8 to 10.
  const double lo = std::max(std::min(a, b), 0.0);
  const double hi = std::min(std::max(a, b), document_.duration());
  // Written as a negation so that a bound that is not a number also returns here, along with
  // ranges of half a frame or less.
  if (!(hi - lo > halfFrame(document_.fps()))) return;
  QSet<QUuid> overlays, titles;
  QSet<QString> moments;
  // An attached item is collected by its start alone, with the end of the range excluded. For 8 to
  // 10, one starting at 8 is taken, while one starting at 10, or at 7 and reaching into the range,
  // is not.
  for (const EditorAttached& r : document_.timeline().overlayClips)
    if (lo <= r.start && r.start < hi) overlays.insert(r.item);
  for (const EditorAttached& r : document_.timeline().titleClips)
    if (lo <= r.start && r.start < hi) titles.insert(r.item);
  for (const EditorMomentClip& r : document_.timeline().momentClips)
    if (lo <= r.start && r.start < hi) moments.insert(r.key);
  const EditorTimeline rows = document_.timeline();
  history_.change([&](EditorEdit& e) { rippleRemove(e, rows, overlays, titles, moments, lo, hi); });
  // Set after the change, when the document already has its new length. The selection and the in
  // and out points are cleared because they may refer to items and times that went with the range.
  document_.setPlayhead(lo);
  document_.setSelection({});
  document_.setInPoint(std::nullopt);
  document_.setOutPoint(std::nullopt);
}

void EditorOperations::rippleDelete() {
  // Without a selection the marked range goes instead, provided both points are set and in order.
  if (document_.selection().isEmpty()) {
    const std::optional<double> in = document_.inPoint(), out = document_.outPoint();
    if (in && out && *out > *in) removeRange(*in, *out);
    return;
  }
  // The earliest start among the selected clips has to be read now, while their rows still exist.
  // It stays empty when only other items are selected, and then the playhead does not move.
  std::optional<double> first;
  for (const EditorClip& c : document_.timeline().clips)
    if (document_.selection().contains(EditorItem::clip(c.id))) first = std::min(first.value_or(c.ds), c.ds);
  const QSet<EditorItem> selected = document_.selection();
  history_.change([&](EditorEdit& e) { deleteItems(e, selected); });
  document_.setSelection({});
  // Held within the shortened document. Deleting a last clip that started at 6 s leaves 6 s, so at
  // 25 frames a second the playhead lands on 5.96, the last frame; the inner maximum gives 0 when
  // nothing remains.
  if (first) document_.setPlayhead(std::min(*first, std::max(document_.duration() - oneFrame(document_.fps()), 0.0)));
}

void EditorOperations::removeTitle(const QUuid& id) {
  removeItem(EditorItem::title(id), [&](EditorEdit& e) {
    std::erase_if(e.titles, [&](const EditorEdit::TitleItem& x) { return x.id == id; });
  });
}

void EditorOperations::copySelection() {
  EditorClipboard copied = copyItems(document_.edit(), document_.timeline(), document_.selection());
  // Copying nothing keeps what was copied before.
  if (!copied.empty()) *clipboard_ = std::move(copied);
}

void EditorOperations::pasteAtPlayhead() {
  const EditorClipboard& clipboard = *clipboard_;
  if (clipboard.empty()) return;
  QSet<EditorItem> pasted;
  const EditorTimeline rows = document_.timeline();
  const double p = document_.playhead();
  // The body reports the new items through `pasted`, which becomes the selection once the document
  // holds them.
  history_.change([&](EditorEdit& e) {
    pasted.clear();
    pasteClipboard(e, rows, document_.fps(), clipboard, p, pasted);
  });
  document_.setSelection(std::move(pasted));
}

// Like the setters after it, this leaves the comparison to change(): setting the value a clip
// already has adds no undo step.
void EditorOperations::setClipSpeed(const QUuid& clip, double speed) {
  history_.change([&](EditorEdit& e) { setClipSpeedBody(e, clip, speed); });
}

void EditorOperations::setClipCrop(const QUuid& clip, double x, double y, double w, double h) {
  history_.change([&](EditorEdit& e) { setClipCropBody(e, clip, NRect{x, y, w, h}); });
}

void EditorOperations::setClipScene(const QUuid& clip, const std::optional<StudioScene>& scene) {
  history_.change([&](EditorEdit& e) { setClipSceneBody(e, clip, scene); });
}

void EditorOperations::setTransition(const QUuid& clip, const std::optional<EditorEdit::Transition>& transition) {
  history_.change([&](EditorEdit& e) { setTransitionBody(e, clip, transition); });
}

void EditorOperations::setClipEdge(const QUuid& clip, bool start, double sourceTime) {
  history_.change(
      [&](EditorEdit& e) { setClipEdgeBody(e, clip, start, sourceTime, document_.length(), document_.fps()); });
}

void EditorOperations::rollCut(const QUuid& clip, double storyDelta) {
  history_.change([&](EditorEdit& e) { rollCutBody(e, clip, storyDelta, document_.length(), document_.fps()); });
}

void EditorOperations::setMomentLength(const QString& moment, double length) {
  history_.change([&](EditorEdit& e) {
    for (EditorEdit::MomentItem& m : e.moments)
      if (m.id == moment) {
        // Limits the length to 0.5 to 600: 0.2 becomes 0.5 and 900 becomes 600.
        m.length = std::clamp(length, 0.5, 600.0);
        break;
      }
  });
}

void EditorOperations::setBackground(const std::optional<Background>& background) {
  history_.change([&](EditorEdit& e) { e.background = background; });
}

void EditorOperations::reorderClips(const QSet<QUuid>& clips, int64_t target) {
  if (clips.isEmpty()) return;
  history_.change([&](EditorEdit& e) { reorderClipsBody(e, clips, target); });
}

bool EditorOperations::liftClip(const QUuid& clip, double t) {
  // The last remaining clip cannot be lifted, as that would leave the timeline without clips.
  if (document_.timeline().clips.size() < 2) return false;
  const auto index = document_.editClipIndex(clip);
  // One index serves both the edit's clips and the timeline's rows, so it is checked against the
  // rows too before they are read with it.
  if (!index || *index >= document_.timeline().clips.size()) return false;
  const EditorEdit::Clip& c = document_.edit().clips[*index];
  if (!c.media) return false;
  const auto media = std::find_if(document_.edit().media.begin(), document_.edit().media.end(),
                                  [&](const EditorEdit::MediaItem& m) { return m.id == *c.media; });
  // An overlay needs a picture: media with sound alone is refused, while a still image passes.
  if (media == document_.edit().media.end() || !(media->hasVideo || media->image.value_or(false))) return false;
  // Place, length and spans are taken from before the change, since the lifted clip no longer has
  // a row afterwards.
  const EditorClip row = document_.timeline().clips[*index];
  const std::vector<EditorStory::Span> spans = document_.timeline().story.spans;
  QUuid made;
  history_.change([&](EditorEdit& e) { made = liftClipBody(e, *index, row.ds, row.de - row.ds, spans, t); });
  document_.setSelection({EditorItem::overlay(made)});
  return true;
}

// The reverse of liftClip, with the same demand for a picture. Every refusal comes before the
// transaction, so a false result means that neither the edit nor the selection was touched.
bool EditorOperations::lowerOverlay(const QUuid& overlay, int64_t index) {
  const auto o = std::find_if(document_.edit().overlays.begin(), document_.edit().overlays.end(),
                              [&](const EditorEdit::Overlay& x) { return x.id == overlay; });
  if (o == document_.edit().overlays.end()) return false;
  const auto media = std::find_if(document_.edit().media.begin(), document_.edit().media.end(),
                                  [&](const EditorEdit::MediaItem& m) { return m.id == o->media; });
  if (media == document_.edit().media.end() || !(media->hasVideo || media->image.value_or(false))) return false;
  const EditorEdit::Overlay copy = *o;
  QUuid made;
  history_.change([&](EditorEdit& e) { made = lowerOverlayBody(e, copy, index); });
  document_.setSelection({EditorItem::clip(made)});
  return true;
}

void EditorOperations::removeItem(const EditorItem& item, const std::function<void(EditorEdit&)>& body) {
  history_.change(body);
  // The selection is read after the change and loses just this item; the others stay selected.
  QSet<EditorItem> kept = document_.selection();
  kept.remove(item);
  document_.setSelection(std::move(kept));
}

void EditorOperations::moveCaptionBlock(int64_t first, double delta) {
  if (!document_.edit().captions || first < 0) return;
  std::vector<SilenceCut::Span> words = *document_.edit().captions;
  if (size_t(first) >= words.size()) return;
  // The drag is in story seconds; the words are timed in the source.
  const SilenceCut::Span& f = words[size_t(first)];
  // The first clip that plays the captions' media and contains the word's start gives the rate: at
  // rate 2, a drag of 0.5 s moves the words by 1 s. The loop must stop there, or a second match
  // would scale the distance again. Without a match the distance is used as it is.
  for (const EditorClip& c : document_.timeline().clips)
    if (c.media == document_.edit().captionMedia && c.a <= f.start && f.start <= c.b) {
      delta *= c.rate;
      break;
    }
  if (!moveCaptionWords(words, size_t(first), delta)) return;
  history_.change([&](EditorEdit& e) { e.captions = words; });
}

void EditorOperations::resizeCaptionBlock(int64_t first, bool leading, double time) {
  if (!document_.edit().captions || first < 0) return;
  // The edge is given in story time, while the words are timed in the source. A time with no
  // counterpart there changes nothing.
  const auto t = document_.captionSourceTime(time);
  if (!t) return;
  std::vector<SilenceCut::Span> words = *document_.edit().captions;
  if (!resizeCaptionWords(words, size_t(first), leading, *t)) return;
  history_.change([&](EditorEdit& e) { e.captions = words; });
}

void EditorOperations::storeCaptionStyle(const EditorEdit::CaptionStyle& style) {
  history_.change([&](EditorEdit& e) { e.captionStyle = style; });
}

void EditorOperations::updateCaptionStyle(const std::optional<QString>& key,
                                          const std::function<void(EditorEdit::CaptionStyle&)>& change) {
  // A project without a stored style starts from the default one, so a change that ends at the
  // defaults stores nothing.
  const EditorEdit::CaptionStyle current = document_.edit().captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  change(next);
  // Returning before coalesce() keeps a call without effect from extending the time window of its
  // key.
  if (next == current) return;
  if (key) history_.coalesce(*key, [&] { storeCaptionStyle(next); });
  else storeCaptionStyle(next);
}

void EditorOperations::setCaptionText(const std::vector<int64_t>& indices, const QString& text) {
  if (!document_.edit().captions) return;
  auto words = retypeCaptionWords(*document_.edit().captions, indices, text);
  if (!words) return;
  history_.change([&](EditorEdit& e) {
    // When no word is left the captions are removed altogether instead of being kept as an empty
    // list. Moving the words out is possible because change() runs its body once.
    if (words->empty()) e.captions.reset();
    else e.captions = std::move(*words);
  });
}

int64_t EditorOperations::replaceCaptionWords(const QString& find, const QString& replacement) {
  if (!document_.edit().captions) return 0;
  // The qualification is needed: inside this member its own name hides the free function that does
  // the replacing. The second part of the result is the count handed back to the caller, and zero
  // ends the call without a transaction.
  auto replaced = pellavo::replaceCaptionWords(*document_.edit().captions, find, replacement);
  if (replaced.second == 0) return 0;
  history_.change([&](EditorEdit& e) {
    if (replaced.first.empty()) e.captions.reset();
    else e.captions = std::move(replaced.first);
  });
  return replaced.second;
}

void EditorOperations::setCaptionY(double percent) {
  const EditorEdit::CaptionStyle current = document_.edit().captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  // Stored as a fraction: 85 percent becomes 0.85.
  next.y = percent / 100;
  if (next == current) return;
  history_.coalesce(QStringLiteral("cap-y"), [&] { storeCaptionStyle(next); });
}

void EditorOperations::setCaptionScale(double percent) {
  const EditorEdit::CaptionStyle current = document_.edit().captionStyle.value_or(EditorEdit::CaptionStyle{});
  EditorEdit::CaptionStyle next = current;
  next.scale = percent / 100;
  if (next == current) return;
  // This key differs from that of the height, so switching from one control to the other begins a
  // new undo step even within the time window.
  history_.coalesce(QStringLiteral("cap-s"), [&] { storeCaptionStyle(next); });
}

}  // namespace pellavo
