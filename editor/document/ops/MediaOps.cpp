/*
 * Turns entries of the edit's media list into clips and music, and keeps the timeline in step when
 * a file is swapped. Insertion looks each id up, builds the item and carries the index or cursor
 * on to the next id. Clips and overlays refer to media by id while music refers to it by file
 * path, so a relink has to follow both.
 */
#include "editor/document/ops/MediaOps.h"

#include <algorithm>

namespace pellavo {

bool isVisualMedia(const EditorEdit::MediaItem& item) { return item.hasVideo || item.image.value_or(false); }

EditorEdit::Clip clipForMedia(const EditorEdit::MediaItem& item) {
  EditorEdit::Clip clip;
  clip.id = QUuid::createUuid();
  clip.segment = -1;
  clip.media = item.id;
  clip.a = 0;
  // A still has no running time to take, so it gets a range of 4.
  clip.b = item.image.value_or(false) ? 4 : item.duration;
  return clip;
}

EditorEdit::MusicItem musicForMedia(const EditorEdit::MediaItem& item, double start) {
  EditorEdit::MusicItem music;
  music.id = QUuid::createUuid();
  music.file = item.path;
  music.title = item.name;
  music.start = start;
  music.offset = 0;
  music.length = item.duration;
  return music;
}

void insertMediaBody(EditorEdit& e, const std::vector<QUuid>& ids, int64_t& index, double& cursor,
                     std::vector<EditorItem>& reported) {
  for (const QUuid& id : ids) {
    const auto it = std::find_if(e.media.begin(), e.media.end(), [&](const EditorEdit::MediaItem& m) { return m.id == id; });
    if (it == e.media.end()) continue;
    if (!isVisualMedia(*it)) {
      const EditorEdit::MusicItem music = musicForMedia(*it, cursor);
      e.music.push_back(music);
      reported.push_back(EditorItem::music(music.id));
      cursor += it->duration;
      continue;
    }
    const EditorEdit::Clip clip = clipForMedia(*it);
    // Only the insertion point is clamped: with 3 clips and an index of 10 the clip lands at 3 and
    // the index still moves on to 11.
    const auto at = std::clamp<int64_t>(index, 0, int64_t(e.clips.size()));
    e.clips.insert(e.clips.begin() + at, clip);
    ++index;
    reported.push_back(EditorItem::clip(clip.id));
  }
  // No clip precedes the first one, so it has nothing to make a transition from.
  if (!e.clips.empty()) e.clips.front().transition.reset();
}

void relinkMediaBody(EditorEdit& e, const QUuid& id, EditorEdit::MediaItem item, const QString& oldPath) {
  const auto it = std::find_if(e.media.begin(), e.media.end(), [&](const EditorEdit::MediaItem& m) { return m.id == id; });
  if (it == e.media.end()) return;
  // The old id is kept, so clips and overlays that refer to it stay linked.
  item.id = id;
  const double duration = item.duration;
  const QString path = item.path;
  *it = std::move(item);
  // With a new duration of 8, a range of 5 to 12 becomes 5 to 8, and one of 9 to 12 becomes 7.9 to
  // 8.
  const auto clamp = [duration](double& a, double& b) {
    b = std::min(b, duration);
    a = std::min(a, std::max(b - 0.1, 0.0));
  };
  for (EditorEdit::Clip& c : e.clips)
    if (c.media == id) clamp(c.a, c.b);
  for (EditorEdit::Overlay& o : e.overlays)
    if (o.media == id) clamp(o.a, o.b);
  for (EditorEdit::MusicItem& m : e.music)
    if (m.file == oldPath) m.file = path;
}

void removeMediaBody(EditorEdit& e, const QUuid& id) {
  std::erase_if(e.media, [&](const EditorEdit::MediaItem& m) { return m.id == id; });
}

}  // namespace pellavo
