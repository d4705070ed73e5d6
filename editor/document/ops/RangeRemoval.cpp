#include "editor/document/ops/RangeRemoval.h"

#include "editor/document/ops/BladeTrims.h"
#include "editor/model/CaptionPhrases.h"

#include <algorithm>
#include <set>

namespace pellavo {

void rippleRemove(EditorEdit& edit, const EditorTimeline& rows, const QSet<QUuid>& overlays,
                  const QSet<QUuid>& titles, const QSet<QString>& moments, double lo, double hi) {
  std::erase_if(edit.overlays, [&](const EditorEdit::Overlay& o) { return overlays.contains(o.id); });
  std::erase_if(edit.titles, [&](const EditorEdit::TitleItem& x) { return titles.contains(x.id); });
  std::erase_if(edit.moments, [&](const EditorEdit::MomentItem& m) { return moments.contains(m.id); });
  // Music lies on story time and does not follow the clips.
  std::erase_if(edit.music, [&](const EditorEdit::MusicItem& m) { return m.start >= lo && m.start + m.length <= hi; });

  const std::vector<EditorEdit::Clip> before = edit.clips;
  std::vector<EditorEdit::Clip> kept;
  std::vector<std::pair<QUuid, EditorEdit::Clip>> tails;  // the cut clip's id and its tail
  for (size_t i = 0; i < before.size(); ++i) {
    const EditorEdit::Clip& clip = before[i];
    if (i >= rows.clips.size()) {
      kept.push_back(clip);
      continue;
    }
    const EditorClip& r = rows.clips[i];
    if (r.de <= lo || r.ds >= hi) {
      kept.push_back(clip);
      continue;
    }
    if (lo > r.ds) {
      EditorEdit::Clip head = clip;
      head.b = (lo - r.ds) * r.rate + r.a;
      for (EditorEdit::AudioMix& m : head.audio) m.fadeOut = 0;
      kept.push_back(std::move(head));
    }
    if (r.de > hi) {
      EditorEdit::Clip tail = clip;
      tail.id = QUuid::createUuid();
      tail.a = (hi - r.ds) * r.rate + r.a;
      tail.transition.reset();
      for (EditorEdit::AudioMix& m : tail.audio) m.fadeIn = 0;
      kept.push_back(tail);
      tails.emplace_back(clip.id, std::move(tail));
    }
  }
  edit.clips = std::move(kept);
  for (const auto& [old, tail] : tails) moveAttachments(edit, old, tail.id, tail.a);
}

void deleteItems(EditorEdit& edit, const QSet<EditorItem>& selection) {
  std::set<int64_t> lines;
  for (const EditorItem& item : selection) {
    switch (item.kind) {
      case EditorItem::Kind::clip:
        std::erase_if(edit.clips, [&](const EditorEdit::Clip& c) { return c.id == item.id; });
        break;
      case EditorItem::Kind::moment:
        std::erase_if(edit.moments, [&](const EditorEdit::MomentItem& m) { return m.id == item.text; });
        break;
      case EditorItem::Kind::look:
        std::erase_if(edit.looks, [&](const EditorEdit::LookItem& l) { return l.id == item.id; });
        break;
      case EditorItem::Kind::transition:
        for (EditorEdit::Clip& c : edit.clips)
          if (c.id == item.id) {
            c.transition.reset();
            break;
          }
        break;
      case EditorItem::Kind::audio:
        for (EditorEdit::Clip& c : edit.clips)
          if (c.id == item.id) {
            c.audio[item.text].muted = true;
            break;
          }
        break;
      case EditorItem::Kind::music:
        std::erase_if(edit.music, [&](const EditorEdit::MusicItem& m) { return m.id == item.id; });
        break;
      case EditorItem::Kind::overlay:
        std::erase_if(edit.overlays, [&](const EditorEdit::Overlay& o) { return o.id == item.id; });
        break;
      case EditorItem::Kind::title:
        std::erase_if(edit.titles, [&](const EditorEdit::TitleItem& x) { return x.id == item.id; });
        break;
      case EditorItem::Kind::caption: lines.insert(item.index); break;
    }
  }
  if (!lines.empty() && edit.captions) {
    std::set<size_t> gone;
    for (const std::vector<size_t>& line : captionPhrases(*edit.captions))
      if (lines.count(int64_t(line.front()))) gone.insert(line.begin(), line.end());
    if (!gone.empty()) {
      std::vector<SilenceCut::Span> left;
      for (size_t i = 0; i < edit.captions->size(); ++i)
        if (!gone.count(i)) left.push_back((*edit.captions)[i]);
      if (left.empty()) edit.captions.reset();
      else edit.captions = std::move(left);
    }
  }
  if (!edit.clips.empty()) edit.clips.front().transition.reset();
}

}  // namespace pellavo
