/*
 * Moves an edit of version 2 or lower to version 3 in one pass: overlays, titles and unrecorded
 * moments get a host clip or are dropped, and looks tied to a media are replaced by copies tied to
 * clips. The version is raised first, so a second call changes nothing.
 */
#include "editor/document/EditUpgrade.h"

#include <algorithm>

namespace pellavo {

std::optional<QUuid> hostClip(const std::optional<QUuid>& media, const EditorStory& story, double t) {
  for (const EditorStory::Span& s : story.spans)
    if (s.media == media && s.a <= t && t < s.b) return s.id;
  return std::nullopt;
}

void upgradeFromV2(EditorEdit& e) {
  if (e.version > 2) return;
  e.version = 3;
  const EditorStory story = EditorEdit::spans(e.clips);
  for (auto& o : e.overlays) o.clip = hostClip(o.anchor, story, o.at);
  std::erase_if(e.overlays, [](const auto& o) { return !o.clip; });
  for (auto& t : e.titles) t.clip = hostClip(t.anchor, story, t.at);
  std::erase_if(e.titles, [](const auto& t) { return !t.clip; });
  for (auto& m : e.moments)
    if (!m.recorded) m.clip = hostClip(m.media, story, m.start);
  std::erase_if(e.moments, [](const auto& m) { return !m.recorded && !m.clip; });
  std::vector<EditorEdit::LookItem> looks;
  for (const EditorEdit::LookItem& l : e.looks) {
    if (!l.media || l.clip || l.overlay) {
      looks.push_back(l);
      continue;
    }
    for (const EditorStory::Span& s : story.spans) {
      if (s.media != l.media) continue;
      // The look must cover at least half of the span: on a span 0 to 10, a look 4 to 9 is carried
      // over and one 4 to 8 is not.
      if (std::min(s.b, l.b) - std::max(s.a, l.a) < 0.5 * (s.b - s.a)) continue;
      // A clip takes one look per kind from this step; the list includes copies already made, so
      // the earlier look wins.
      const bool taken = std::any_of(looks.begin(), looks.end(),
                                     [&](const auto& x) { return x.clip == s.id && x.kind == l.kind; });
      if (taken) continue;
      EditorEdit::LookItem copy = l;
      copy.id = QUuid::createUuid();
      copy.clip = s.id;
      copy.a = s.a;
      copy.b = s.b;
      copy.lane.reset();
      looks.push_back(std::move(copy));
    }
  }
  e.looks = std::move(looks);
}

}  // namespace pellavo
