// The view state and the reads over the edit and its rows.

#include "editor/document/EditorDocument.h"

#include "editor/document/ops/EditorClipboard.h"
#include "editor/model/CaptionPhrases.h"
#include "support/Defaults.h"
#include "support/SettingsKeys.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo {

namespace {
}

// Keeps the view state and answers questions about the edit and its rows. A setter compares first
// and emits only when the value differs, which stops a listener that sets the same value again
// from looping; the selection has its own signal and the other settings share viewChanged. Lookups
// by id read the stored items in edit_, while questions about time read the rows in timeline_.
// Results are returned by value, so they stay usable after the document changes, but they don't
// follow it.
void EditorDocument::setSelection(QSet<EditorItem> items) {
  if (items == selection_) return;
  selection_ = std::move(items);
  emit selectionChanged();
}

// The in point isn't compared with the out point here; rippleDelete checks their order before it
// uses the pair.
void EditorDocument::setInPoint(std::optional<double> t) {
  if (t == inPoint_) return;
  inPoint_ = t;
  emit viewChanged();
}

void EditorDocument::setOutPoint(std::optional<double> t) {
  if (t == outPoint_) return;
  outPoint_ = t;
  emit viewChanged();
}

void EditorDocument::setSnapping(bool on) {
  if (on == snapping_) return;
  snapping_ = on;
  emit viewChanged();
}

void EditorDocument::setSkimming(bool on) {
  // Written before the comparison, so the choice is saved even when the document already has that
  // value. Without defaults only the state in memory changes.
  if (libraries_.defaults) (void)writeSetting(*libraries_.defaults, keys::editorSkimming, on);
  if (on == skimming_) return;
  skimming_ = on;
  emit viewChanged();
}

void EditorDocument::setTool(Tool tool) {
  if (tool == tool_) return;
  tool_ = tool;
  emit viewChanged();
}

void EditorDocument::setZoom(double zoom) {
  if (zoom == zoom_) return;
  zoom_ = zoom;
  emit viewChanged();
}

// Tells whether an item, for instance one from the selection, still has something behind it in the
// edit. Moments are matched by their text id, captions by word index and the other kinds by UUID.
bool EditorDocument::itemExists(const EditorItem& item) const {
  const auto has = [](const auto& list, const auto& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.id == id; });
  };
  switch (item.kind) {
    case EditorItem::Kind::clip:
    // Transitions and audio items carry the id of their clip, so it is the clip that is looked
    // for.
    case EditorItem::Kind::transition:
    case EditorItem::Kind::audio: return has(edit_.clips, item.id);
    case EditorItem::Kind::moment: return has(edit_.moments, item.text);
    case EditorItem::Kind::look: return has(edit_.looks, item.id);
    case EditorItem::Kind::music: return has(edit_.music, item.id);
    case EditorItem::Kind::overlay: return has(edit_.overlays, item.id);
    case EditorItem::Kind::title: return has(edit_.titles, item.id);
    case EditorItem::Kind::caption:
      if (!edit_.captions) return false;
      // A caption is known by the index of its first word. With phrases of words 0 to 2 and 3 to
      // 4, index 3 exists and 4 does not, so regrouping the words can make an item disappear.
      for (const std::vector<size_t>& line : captionPhrases(*edit_.captions))
        if (int64_t(line.front()) == item.index) return true;
      return false;
  }
  return false;
}

// Binary search for the last clip that starts at or before t; the clips must be in order of ds.
// With starts at 0, 4 and 9, time 7 gives the clip at 4. Times before the first start give the
// first clip and times past the end give the last, so a caller that cares must check the range
// itself.
std::optional<EditorClip> EditorDocument::clipAt(double t) const {
  const auto& clips = timeline_.clips;
  if (clips.empty()) return std::nullopt;
  size_t lo = 0, hi = clips.size() - 1;
  while (lo < hi) {
    // Rounded up on purpose: with lo 1 and hi 2, rounding down would pick 1 again and the loop
    // would never end.
    const size_t mid = (lo + hi + 1) / 2;
    if (t >= clips[mid].ds) lo = mid;
    else hi = mid - 1;
  }
  return clips[lo];
}

// The position is in edit_.clips and holds only until the list is next changed.
std::optional<size_t> EditorDocument::editClipIndex(const QUuid& clip) const {
  for (size_t i = 0; i < edit_.clips.size(); ++i)
    if (edit_.clips[i].id == clip) return i;
  return std::nullopt;
}

// A missing clip and a lane without a stored mix both give the default mix.
EditorEdit::AudioMix EditorDocument::clipAudioMix(const QUuid& clip, const QString& lane) const {
  const auto i = editClipIndex(clip);
  if (!i) return {};
  return edit_.clips[*i].audio.value(lane, EditorEdit::AudioMix{});
}

namespace {
// Linear search that copies out the first match. The id type is a parameter because moments use
// strings and the other lists use UUIDs.
template <class List, class Id>
auto firstWithId(const List& list, const Id& id) -> std::optional<typename List::value_type> {
  for (const auto& x : list)
    if (x.id == id) return x;
  return std::nullopt;
}
}  // namespace

std::optional<EditorEdit::LookItem> EditorDocument::lookItem(const QUuid& id) const { return firstWithId(edit_.looks, id); }
std::optional<EditorEdit::MusicItem> EditorDocument::musicItem(const QUuid& id) const { return firstWithId(edit_.music, id); }
std::optional<EditorEdit::MomentItem> EditorDocument::momentItem(const QString& id) const {
  return firstWithId(edit_.moments, id);
}

// A clip with its own media takes the name from the media list. Otherwise segment is an index into
// segments_, and one out of range gives an empty title.
QString EditorDocument::sourceTitle(const EditorClip& clip) const {
  if (clip.media) {
    const auto m = firstWithId(edit_.media, *clip.media);
    return m ? m->name : QString();
  }
  if (clip.segment < 0 || size_t(clip.segment) >= segments_.size()) return {};
  return segments_[size_t(clip.segment)].name;
}

std::optional<EditorEdit::Transition> EditorDocument::clipTransition(const QUuid& clip) const {
  for (const EditorClip& c : timeline_.clips)
    if (c.id == clip) return c.transition;
  return std::nullopt;
}

// Pairs words and texts by position and keeps the other fields of each word. The shorter list sets
// the length: five words with three texts give three words.
std::vector<SilenceCut::Span> EditorDocument::replaceWordTexts(const std::vector<SilenceCut::Span>& words,
                                                               const std::vector<QString>& texts) {
  std::vector<SilenceCut::Span> out;
  for (size_t i = 0; i < words.size() && i < texts.size(); ++i) {
    SilenceCut::Span w = words[i];
    w.text = texts[i];
    out.push_back(std::move(w));
  }
  return out;
}

void EditorDocument::selectAll() { setSelection(allItems(edit_, timeline_)); }

// Builds the caption blocks at most once per revision. The lookup compares the stored revision
// with revision_, so an edit that left the number alone would keep showing the old blocks.
std::vector<EditorDocument::CaptionBlock> EditorDocument::captionBlocks() const {
  if (captionCache_ && captionCache_->first == revision_) return captionCache_->second;
  std::vector<CaptionBlock> blocks;
  const std::vector<SilenceCut::Span> none;
  // A reference to either list, so the words are not copied; none has to live as long as it is
  // used.
  const std::vector<SilenceCut::Span>& words = edit_.captions ? *edit_.captions : none;
  // Clips of the caption source that are not played too fast to read.
  std::vector<const EditorClip*> clips;
  for (const EditorClip& c : timeline_.clips)
    if (c.media == edit_.captionMedia && c.rate <= 1.5) clips.push_back(&c);
  const auto storyTime = [](const EditorClip& c, double t) { return c.ds + (std::min(c.b, std::max(t, c.a)) - c.a) / c.rate; };
  for (const std::vector<size_t>& line : captionPhrases(words)) {
    double start = std::numeric_limits<double>::infinity();
    double end = -std::numeric_limits<double>::infinity();
    QStringList texts;
    for (size_t i : line) {
      const SilenceCut::Span& w = words[i];
      texts << w.text.value_or(QString());
      // The search stops at the first match. If the same stretch of source is used by two clips,
      // the earlier one in the timeline's order sets the time.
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
    // Also skips a phrase whose end does not come after its start, which can happen when its words
    // fall in clips placed in another order.
    if (!std::isfinite(start) || !(start < end)) continue;
    CaptionBlock b;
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

std::optional<QUuid> EditorDocument::transitionTarget() const {
  for (const EditorItem& item : selection_)
    if (item.kind == EditorItem::Kind::transition) return item.id;
  for (size_t i = 1; i < timeline_.clips.size(); ++i)
    if (selection_.contains(EditorItem::clip(timeline_.clips[i].id))) return timeline_.clips[i].id;
  if (timeline_.clips.size() < 2) return std::nullopt;
  size_t best = 1;
  // The strict comparison leaves a tie with the earlier cut: with cuts at 4 and 9 and the playhead
  // at 6.5, the one at 4 is chosen.
  for (size_t i = 2; i < timeline_.clips.size(); ++i)
    if (std::abs(timeline_.clips[i].ds - playhead_) < std::abs(timeline_.clips[best].ds - playhead_)) best = i;
  return timeline_.clips[best].id;
}

// The number goes up before the signal, so a listener that asks for captionBlocks gets a fresh
// result and not the cached one.
void EditorDocument::bumpRevision() {
  ++revision_;
  emit revisionChanged();
}

// The same rate limit as in captionBlocks applies, so a time over a clip too fast to show captions
// gives nothing.
std::optional<double> EditorDocument::captionSourceTime(double t) const {
  for (const EditorClip& c : timeline_.clips)
    if (c.media == edit_.captionMedia && c.rate <= 1.5 && c.ds <= t && t <= c.de) return (t - c.ds) * c.rate + c.a;
  return std::nullopt;
}

std::optional<double> EditorDocument::overlayKeyTime(const QUuid& overlay) const {
  for (const EditorAttached& r : timeline_.overlayClips)
    if (r.item == overlay) return std::min(std::max(playhead_ - r.start, 0.0), r.end - r.start);
  return std::nullopt;
}

std::optional<EditorEdit::Overlay> EditorDocument::overlayItem(const QUuid& id) const {
  for (const EditorEdit::Overlay& o : edit_.overlays)
    if (o.id == id) return o;
  return std::nullopt;
}

std::optional<EditorEdit::TitleItem> EditorDocument::titleItem(const QUuid& id) const {
  for (const EditorEdit::TitleItem& x : edit_.titles)
    if (x.id == id) return x;
  return std::nullopt;
}

// Stops at the clip's length: for a clip from 5 to 9, a playhead at 6 gives 1 and one at 20 gives
// 4.
std::optional<double> EditorDocument::clipKeyTime(const QUuid& clip) const {
  for (const EditorClip& c : timeline_.clips)
    if (c.id == clip) return std::min(std::max(playhead_ - c.ds, 0.0), c.de - c.ds);
  return std::nullopt;
}

std::vector<EditorEdit::MotionKey> EditorDocument::hostKeys(const MotionHost& host) const {
  if (host.kind == MotionHost::Kind::overlay) {
    const auto o = overlayItem(host.id);
    return o && o->keys ? *o->keys : std::vector<EditorEdit::MotionKey>{};
  }
  const auto i = editClipIndex(host.id);
  return i && edit_.clips[*i].keys ? *edit_.clips[*i].keys : std::vector<EditorEdit::MotionKey>{};
}

// An unknown clip gets the full frame and a second value of 1, so callers have a usable sample
// without a separate check.
MotionSample EditorDocument::clipMotion(const QUuid& clip) const {
  const auto i = editClipIndex(clip);
  if (!i) return {NRect{0, 0, 1, 1}, 1};
  return clipMotionAt(edit_.clips[*i], clipKeyTime(clip));
}

// Looks on an overlay come straight from the edit, in stored order. Looks on a clip are found
// through the timeline's look rows, follow the order of those rows, and are skipped if the stored
// look is gone.
std::vector<EditorEdit::LookItem> EditorDocument::lookClips(const LookHost& host) const {
  std::vector<EditorEdit::LookItem> out;
  if (host.kind == LookHost::Kind::overlay) {
    for (const EditorEdit::LookItem& l : edit_.looks)
      if (l.overlay == host.id) out.push_back(l);
    return out;
  }
  for (const EditorLookClip& r : timeline_.lookClips) {
    if (r.clip < 0 || size_t(r.clip) >= timeline_.clips.size() || timeline_.clips[size_t(r.clip)].id != host.id) continue;
    if (const auto look = lookItem(r.item)) out.push_back(*look);
  }
  return out;
}

}  // namespace pellavo
