/*
 * Finds the chat lines and the caption for a time by binary search, so both lists must come in
 * ascending time order. After construction only the one-entry memo changes, and the lock guards
 * just that.
 */
#include "editor/render/EditorChatLog.h"

#include <algorithm>

namespace pellavo {

EditorChatLog::EditorChatLog(std::vector<TakeFormat::Chat> chats, std::map<QString, double> gone,
                             const std::vector<std::pair<double, QJsonObject>>& captions)
    : chats_(std::move(chats)), gone_(std::move(gone)) {
  // An entry that does not parse is left out, so the caption before it stays in force longer.
  for (const auto& [t, object] : captions)
    if (auto snapshot = captionSnapshotFromJson(object)) captions_.emplace_back(t, *snapshot);
}

std::vector<TakeFormat::Chat> EditorChatLog::entries(double t) const {
  {
    std::lock_guard guard(lock_);
    if (memo_ && memo_->first == t) return memo_->second;
  }
  const auto hi = std::upper_bound(chats_.begin(), chats_.end(), t + 2.0,
                                   [](double x, const TakeFormat::Chat& c) { return x < c.at; });
  // The window is cut before deleted lines are dropped: of 300 lines the last 240 are taken, and
  // 10 deleted among them leave 230.
  const auto lo = hi - std::min<std::ptrdiff_t>(hi - chats_.begin(), std::ptrdiff_t(kWindow));
  std::vector<TakeFormat::Chat> list;
  for (auto it = lo; it != hi; ++it) {
    const auto g = gone_.find(it->id);
    if (g == gone_.end() || g->second > t) list.push_back(*it);
  }
  std::lock_guard guard(lock_);
  memo_ = std::make_pair(t, list);
  return list;
}

CaptionSnapshot EditorChatLog::caption(double t) const {
  const auto it = std::upper_bound(captions_.begin(), captions_.end(), t,
                                   [](double x, const auto& entry) { return x < entry.first; });
  if (it == captions_.begin()) return emptyCaption();
  return std::prev(it)->second;
}

CaptionSnapshot EditorChatLog::emptyCaption() { return CaptionSnapshot{}; }

}  // namespace pellavo
