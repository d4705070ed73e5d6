#include "editor/document/EditorDocument.h"

#include "editor/model/CaptionPhrases.h"
#include "support/Defaults.h"

#include <QJsonValue>

#include <algorithm>

namespace pellavo {

namespace {
const QString kSkimmingKey = QStringLiteral("editor.skimming");
}

void EditorDocument::setSelection(QSet<EditorItem> items) {
  if (items == selection_) return;
  selection_ = std::move(items);
  emit selectionChanged();
}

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
  (void)Defaults::shared().set(kSkimmingKey, on);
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

bool EditorDocument::itemExists(const EditorItem& item) const {
  const auto has = [](const auto& list, const auto& id) {
    return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.id == id; });
  };
  switch (item.kind) {
    case EditorItem::Kind::clip:
    case EditorItem::Kind::transition:
    case EditorItem::Kind::audio: return has(edit_.clips, item.id);
    case EditorItem::Kind::moment: return has(edit_.moments, item.text);
    case EditorItem::Kind::look: return has(edit_.looks, item.id);
    case EditorItem::Kind::music: return has(edit_.music, item.id);
    case EditorItem::Kind::overlay: return has(edit_.overlays, item.id);
    case EditorItem::Kind::title: return has(edit_.titles, item.id);
    case EditorItem::Kind::caption:
      if (!edit_.captions) return false;
      for (const std::vector<size_t>& line : captionPhrases(*edit_.captions))
        if (int64_t(line.front()) == item.index) return true;
      return false;
  }
  return false;
}

std::optional<EditorClip> EditorDocument::clipAt(double t) const {
  const auto& clips = timeline_.clips;
  if (clips.empty()) return std::nullopt;
  size_t lo = 0, hi = clips.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (t >= clips[mid].ds) lo = mid;
    else hi = mid - 1;
  }
  return clips[lo];
}

std::optional<size_t> EditorDocument::editClipIndex(const QUuid& clip) const {
  for (size_t i = 0; i < edit_.clips.size(); ++i)
    if (edit_.clips[i].id == clip) return i;
  return std::nullopt;
}

EditorEdit::AudioMix EditorDocument::clipAudioMix(const QUuid& clip, const QString& lane) const {
  const auto i = editClipIndex(clip);
  if (!i) return {};
  return edit_.clips[*i].audio.value(lane, EditorEdit::AudioMix{});
}

namespace {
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

}  // namespace pellavo
