// The overlay and title operations as the views reach them.

#include "editor/document/EditorOperations.h"

#include "editor/document/EditorDocument.h"
#include "editor/document/EditorHistory.h"

#include "editor/document/ops/OverlayTitleOps.h"

#include <algorithm>

namespace pellavo {

void EditorOperations::addOverlays(const std::vector<QUuid>& media, bool pictureInPicture, double time) {
  // An empty timeline takes media as clips, which importing does; overlays need a clip to ride on.
  if (media.empty() || document_.timeline().clips.empty()) return;
  std::vector<EditorItem> added;
  const std::vector<EditorStory::Span> spans = document_.timeline().story.spans;
  const QSize output = document_.output();
  history_.change([&](EditorEdit& e) {
    added.clear();
    double cursor = std::max(time, 0.0);
    appendMediaBody(e, media, pictureInPicture, cursor, added, spans, output);
  });
  document_.setSelection(QSet<EditorItem>(added.begin(), added.end()));
}

void EditorOperations::moveOverlay(const QUuid& overlay, std::optional<int64_t> lane, double time) {
  const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, time);
  Touched touched;
  touched.items.insert(overlay);
  history_.change(touched, [&](EditorEdit& e) { moveOverlayBody(e, overlay, place, lane); });
}

void EditorOperations::updateOverlay(const QUuid& overlay, const std::function<void(EditorEdit::Overlay&)>& edit) {
  const std::optional<double> key = document_.overlayKeyTime(overlay);
  history_.change([&](EditorEdit& e) { updateOverlayBody(e, overlay, key, document_.fps(), edit); });
}

void EditorOperations::addTitleItem(EditorEdit::TitleItem item, double time) {
  if (document_.timeline().clips.empty()) return;
  const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, std::max(time, 0.0));
  item.clip = place.clip;
  item.anchor = place.media;
  item.at = place.time;
  history_.change([&](EditorEdit& e) { e.titles.push_back(item); });
  document_.setSelection({EditorItem::title(item.id)});
}

void EditorOperations::addTitle(TitlePreset preset) {
  addTitleItem(makeTitle(preset, std::nullopt, 0, document_.output()), document_.playhead());
}

void EditorOperations::addPage(const QString& page, std::optional<double> time, double length) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, document_.output());
  t.text.clear();
  t.page = page;
  t.length = length;
  addTitleItem(std::move(t), time.value_or(document_.playhead()));
}

void EditorOperations::addCard(const QString& kind) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, document_.output());
  t.text.clear();
  t.card = sampleCard(kind);
  t.length = kind == QLatin1String("chat") ? 6 : 5.8;
  addTitleItem(std::move(t), document_.playhead());
}

void EditorOperations::addFilterLayer(const QString& effect, double time, double length) {
  EditorEdit::TitleItem t = makeTitle(TitlePreset::title, std::nullopt, 0, document_.output());
  t.text.clear();
  t.adjust = effect;
  t.amount = 1;
  t.length = length;
  addTitleItem(std::move(t), time);
}

void EditorOperations::updateTitle(const QUuid& title, const std::function<void(EditorEdit::TitleItem&)>& edit) {
  history_.change([&](EditorEdit& e) { updateTitleBody(e, title, edit); });
}

void EditorOperations::trimTitle(const QUuid& title, bool leading, double start, double time) {
  auto item = document_.titleItem(title);
  if (!item) return;
  if (leading) {
    const double end = start + item->length;
    const double n = std::max(std::min(time, end - oneFrame(document_.fps())), 0.0);
    item->length = end - n;
    const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, n);
    item->clip = place.clip;
    item->anchor = place.media;
    item->at = place.time;
  } else {
    item->length = std::max(time - start, oneFrame(document_.fps()));
  }
  Touched touched;
  touched.items.insert(title);
  history_.change(touched, [&](EditorEdit& e) {
    for (EditorEdit::TitleItem& x : e.titles)
      if (x.id == title) {
        x = *item;
        break;
      }
  });
}

void EditorOperations::moveTitleItem(const QUuid& title, std::optional<int64_t> lane, double time) {
  const EditorStory::Place place = EditorStory::locate(document_.timeline().story.spans, time);
  Touched touched;
  touched.items.insert(title);
  history_.change(touched, [&](EditorEdit& e) { moveTitleBody(e, title, place, lane); });
}

void EditorOperations::addPageAct(const QUuid& title, const QString& kind) {
  const auto row = std::find_if(document_.timeline().titleClips.begin(), document_.timeline().titleClips.end(),
                                [&](const EditorAttached& r) { return r.item == title; });
  if (row == document_.timeline().titleClips.end()) return;
  // Never in the page's first 1.1 s, and a second before its end where it is long enough.
  const double t = std::min(std::max(document_.playhead() - row->start, 1.1), std::max(row->end - row->start - 1, 1.1));
  history_.change([&](EditorEdit& e) { addPageActBody(e, title, t, kind); });
}

void EditorOperations::removePageAct(const QUuid& title, int64_t index) {
  history_.change([&](EditorEdit& e) { removePageActBody(e, title, index); });
}

void EditorOperations::updateClip(const QUuid& clip, const std::function<void(NRect&, double&)>& edit) {
  const std::optional<double> key = document_.clipKeyTime(clip);
  history_.change([&](EditorEdit& e) { updateClipBody(e, clip, key, document_.fps(), edit); });
}

void EditorOperations::toggleKey(const MotionHost& host) {
  const auto t =
      host.kind == MotionHost::Kind::overlay ? document_.overlayKeyTime(host.id) : document_.clipKeyTime(host.id);
  if (!t) return;
  history_.change([&](EditorEdit& e) { toggleKeyBody(e, host, *t, document_.fps()); });
}

void EditorOperations::clearKeys(const MotionHost& host) {
  const auto t =
      host.kind == MotionHost::Kind::overlay ? document_.overlayKeyTime(host.id) : document_.clipKeyTime(host.id);
  history_.change([&](EditorEdit& e) { clearKeysBody(e, host, t); });
}

}  // namespace pellavo
