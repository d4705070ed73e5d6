#include "editor/model/EditorStory.h"

#include <algorithm>
#include <cmath>

namespace pellavo {

double playingRate(std::optional<double> speed) {
  if (!speed) return 1;
  if (std::isnan(*speed)) return 0.1;
  return std::clamp(*speed, 0.1, 8.0);
}

EditorStory EditorEdit::spans(const std::vector<Clip>& clips) {
  EditorStory story;
  story.spans.reserve(clips.size());
  double t = 0;
  for (const EditorEdit::Clip& clip : clips) {
    const double rate = playingRate(clip.speed);
    story.spans.push_back({clip.id, clip.media, clip.a, clip.b, t, rate});
    t += (clip.b - clip.a) / rate;
  }
  story.end = t;
  return story;
}

EditorStory::Place EditorStory::locate(const std::vector<Span>& spans, double t) {
  const double at = std::isnan(t) ? 0 : std::max(t, 0.0);
  if (spans.empty()) return {std::nullopt, std::nullopt, at};
  const Span* found = &spans.front();
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->ds <= at) {
      found = &*it;
      break;
    }
  }
  return {found->id, found->media, (at - found->ds) * found->rate + found->a};
}

std::optional<EditorStory::Span> EditorStory::span(const std::optional<QUuid>& id, const std::vector<Span>& spans) {
  if (!id) return std::nullopt;
  for (const Span& s : spans)
    if (s.id == *id) return s;
  return std::nullopt;
}

}  // namespace pellavo
