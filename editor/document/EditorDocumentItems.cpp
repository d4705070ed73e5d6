// The overlay and title operations as the views reach them.

#include "editor/document/EditorDocument.h"

#include "editor/document/ops/OverlayTitleOps.h"

#include <algorithm>

namespace pellavo {

// Places overlays and titles on the timeline and edits them, together with motion keys and looks.
// Two structures feed the work: edit_ holds the stored items, and timeline_ holds the rows with
// their start and end times. An operation first reads a row, a place in the story or a key time,
// then hands it to a body that runs inside change(). Times on the timeline become anchors (clip,
// media and time) through EditorStory::locate. The add operations select what they made once the
// edit is done.
void EditorDocument::addOverlays(const std::vector<QUuid>& media, bool pictureInPicture, double time) {
  // An empty timeline takes media as clips, which importing does; overlays need a clip to ride on.
  if (media.empty() || timeline_.clips.empty()) return;
  std::vector<EditorItem> added;
  // Copied, so the body places the media against the spans as they stood before this edit.
  const std::vector<EditorStory::Span> spans = timeline_.story.spans;
  const QSize output = output_;
  change([&](EditorEdit& e) {
    // Starting from an empty list keeps the selection below right even if the body runs more than
    // once.
    added.clear();
    double cursor = std::max(time, 0.0);
    appendMediaBody(e, media, pictureInPicture, cursor, added, spans, output);
  });
  setSelection(QSet<EditorItem>(added.begin(), added.end()));
}

// The place is looked up in the rows before the edit begins. An absent lane is passed on as it is,
// and touched names this one overlay as the item being changed.
void EditorDocument::moveOverlay(const QUuid& overlay, std::optional<int64_t> lane, double time) {
  const EditorStory::Place place = EditorStory::locate(timeline_.story.spans, time);
  Touched touched;
  touched.items.insert(overlay);
  change(touched, [&](EditorEdit& e) { moveOverlayBody(e, overlay, place, lane); });
}

// The playhead in the overlay's own seconds, held within its row. For a row from 4 to 10, a
// playhead at 7 gives 3, at 2 gives 0 and at 12 gives 6. An overlay without a row gives nothing.
std::optional<double> EditorDocument::overlayKeyTime(const QUuid& overlay) const {
  for (const EditorAttached& r : timeline_.overlayClips)
    if (r.item == overlay) return std::min(std::max(playhead_ - r.start, 0.0), r.end - r.start);
  return std::nullopt;
}

// The key time is read before the edit starts; an overlay without a row passes on an empty one.
void EditorDocument::updateOverlay(const QUuid& overlay, const std::function<void(EditorEdit::Overlay&)>& edit) {
  const std::optional<double> key = overlayKeyTime(overlay);
  change([&](EditorEdit& e) { updateOverlayBody(e, overlay, key, fps_, edit); });
}

std::optional<EditorEdit::Overlay> EditorDocument::overlayItem(const QUuid& id) const {
  for (const EditorEdit::Overlay& o : edit_.overlays)
    if (o.id == id) return o;
  return std::nullopt;
}

// The common path for titles, pages, cards and filter layers. It overwrites whatever anchor the
// item came with, so callers need not fill clip, anchor or at, but the id must be set because the
// selection uses it. Without clips there is nothing to anchor to and nothing is added.
void EditorDocument::addTitleItem(EditorEdit::TitleItem item, double time) {
  if (timeline_.clips.empty()) return;
  const EditorStory::Place place = EditorStory::locate(timeline_.story.spans, std::max(time, 0.0));
  item.clip = place.clip;
  item.anchor = place.media;
  item.at = place.time;
  change([&](EditorEdit& e) { e.titles.push_back(item); });
  setSelection({EditorItem::title(item.id)});
}

void EditorDocument::addTitle(TitlePreset preset) {
  addTitleItem(makeTitle(preset, std::nullopt, 0, output_), playhead_);
}

// A page is a title item with its text cleared and page set. Without a time it goes in at the
// playhead.
void EditorDocument::addPage(const QString& page, std::optional<double> time, double length) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, output_);
  t.text.clear();
  t.page = page;
  t.length = length;
  addTitleItem(std::move(t), time.value_or(playhead_));
}

void EditorDocument::addCard(const QString& kind) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, output_);
  t.text.clear();
  t.card = sampleCard(kind);
  // Chat cards last 6 seconds, other kinds 5.8.
  t.length = kind == QLatin1String("chat") ? 6 : 5.8;
  addTitleItem(std::move(t), playhead_);
}

// A filter layer is also a title item: the text is cleared, adjust names the effect and the amount
// starts at 1.
void EditorDocument::addFilterLayer(const QString& effect, double time, double length) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, output_);
  t.text.clear();
  t.adjust = effect;
  t.amount = 1;
  t.length = length;
  addTitleItem(std::move(t), time);
}

void EditorDocument::updateTitle(const QUuid& title, const std::function<void(EditorEdit::TitleItem&)>& edit) {
  change([&](EditorEdit& e) { updateTitleBody(e, title, edit); });
}

// start is where the title now begins on the timeline; the item itself stores an anchor and a
// length. Trimming the leading edge holds the end still: start 2, length 4 and time 3 give an end
// of 6, a new start of 3 and a length of 3.
void EditorDocument::trimTitle(const QUuid& title, bool leading, double start, double time) {
  auto item = titleItem(title);
  if (!item) return;
  if (leading) {
    const double end = start + item->length;
    // Leaves at least one frame before the end and never starts before 0; if the two limits
    // conflict, 0 wins.
    const double n = std::max(std::min(time, end - oneFrame(fps_)), 0.0);
    item->length = end - n;
    // The start has moved, so the anchor must follow. With the length alone changed, the end would
    // move instead.
    const EditorStory::Place place = EditorStory::locate(timeline_.story.spans, n);
    item->clip = place.clip;
    item->anchor = place.media;
    item->at = place.time;
  } else {
    item->length = std::max(time - start, oneFrame(fps_));
  }
  Touched touched;
  touched.items.insert(title);
  change(touched, [&](EditorEdit& e) {
    for (EditorEdit::TitleItem& x : e.titles)
      if (x.id == title) {
        x = *item;
        break;
      }
  });
}

void EditorDocument::moveTitleItem(const QUuid& title, std::optional<int64_t> lane, double time) {
  const EditorStory::Place place = EditorStory::locate(timeline_.story.spans, time);
  Touched touched;
  touched.items.insert(title);
  change(touched, [&](EditorEdit& e) { moveTitleBody(e, title, place, lane); });
}

// The act's time is counted from the start of the page. On a page from 10 to 15, a playhead at
// 10.4 gives 1.1 and one at 14.8 gives 4. On a page of 1.5 seconds the result is 1.1 wherever the
// playhead is.
void EditorDocument::addPageAct(const QUuid& title, const QString& kind) {
  const auto row = std::find_if(timeline_.titleClips.begin(), timeline_.titleClips.end(),
                                [&](const EditorAttached& r) { return r.item == title; });
  if (row == timeline_.titleClips.end()) return;
  // Never in the page's first 1.1 s, and a second before its end where it is long enough.
  const double t = std::min(std::max(playhead_ - row->start, 1.1), std::max(row->end - row->start - 1, 1.1));
  change([&](EditorEdit& e) { addPageActBody(e, title, t, kind); });
}

void EditorDocument::removePageAct(const QUuid& title, int64_t index) {
  change([&](EditorEdit& e) { removePageActBody(e, title, index); });
}

// Returns a copy, so changes to it reach the edit only when written back in a transaction, as
// trimTitle does.
std::optional<EditorEdit::TitleItem> EditorDocument::titleItem(const QUuid& id) const {
  for (const EditorEdit::TitleItem& x : edit_.titles)
    if (x.id == id) return x;
  return std::nullopt;
}

}  // namespace pellavo

namespace pellavo {

// Measured in timeline seconds from the clip's start, without applying its rate, and held within
// the row.
std::optional<double> EditorDocument::clipKeyTime(const QUuid& clip) const {
  for (const EditorClip& c : timeline_.clips)
    if (c.id == clip) return std::min(std::max(playhead_ - c.ds, 0.0), c.de - c.ds);
  return std::nullopt;
}

// A missing host and a host without keys both give an empty list.
std::vector<EditorEdit::MotionKey> EditorDocument::hostKeys(const MotionHost& host) const {
  if (host.kind == MotionHost::Kind::overlay) {
    const auto o = overlayItem(host.id);
    return o && o->keys ? *o->keys : std::vector<EditorEdit::MotionKey>{};
  }
  const auto i = editClipIndex(host.id);
  return i && edit_.clips[*i].keys ? *edit_.clips[*i].keys : std::vector<EditorEdit::MotionKey>{};
}

MotionSample EditorDocument::clipMotion(const QUuid& clip) const {
  const auto i = editClipIndex(clip);
  if (!i) return {NRect{0, 0, 1, 1}, 1};
  return clipMotionAt(edit_.clips[*i], clipKeyTime(clip));
}

void EditorDocument::updateClip(const QUuid& clip, const std::function<void(NRect&, double&)>& edit) {
  const std::optional<double> key = clipKeyTime(clip);
  change([&](EditorEdit& e) { updateClipBody(e, clip, key, fps_, edit); });
}

// A key needs a time, so a host without a row is left alone. clearKeys goes ahead in that case and
// passes the empty time on.
void EditorDocument::toggleKey(const MotionHost& host) {
  const auto t = host.kind == MotionHost::Kind::overlay ? overlayKeyTime(host.id) : clipKeyTime(host.id);
  if (!t) return;
  change([&](EditorEdit& e) { toggleKeyBody(e, host, *t, fps_); });
}

void EditorDocument::clearKeys(const MotionHost& host) {
  const auto t = host.kind == MotionHost::Kind::overlay ? overlayKeyTime(host.id) : clipKeyTime(host.id);
  change([&](EditorEdit& e) { clearKeysBody(e, host, t); });
}

std::vector<EditorEdit::LookItem> EditorDocument::lookClips(const LookHost& host) const {
  std::vector<EditorEdit::LookItem> out;
  if (host.kind == LookHost::Kind::overlay) {
    for (const EditorEdit::LookItem& l : edit_.looks)
      if (l.overlay == host.id) out.push_back(l);
    return out;
  }
  for (const EditorLookClip& r : timeline_.lookClips) {
    // r.clip is an index into the timeline's clips, so its range is checked before the id is
    // compared.
    if (r.clip < 0 || size_t(r.clip) >= timeline_.clips.size() || timeline_.clips[size_t(r.clip)].id != host.id) continue;
    if (const auto look = lookItem(r.item)) out.push_back(*look);
  }
  return out;
}

}  // namespace pellavo
