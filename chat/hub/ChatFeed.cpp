/*
 * Keeps a bounded list of chat entries behind one mutex and gives each an entry time on the media
 * clock. Writers push, remove or clear, and each such call raises the version, so a reader can
 * compare versions before copying a snapshot.
 */
#include "chat/hub/ChatFeed.h"

#include "platform/MediaClock.h"

#include <algorithm>

namespace pellavo {

void ChatFeed::push(bool notLive, const ChatMessage& message, bool demo) {
  const double now = MediaClock::now();
  std::lock_guard guard(lock_);
  double at = now - kHistoryAge;
  if (!notLive) {
    // The further the queue of spaced entries reaches ahead, the closer a new one follows.
    const double ahead = lastAt_ - now;
    // With the last entry 3 seconds ahead the gap is 0.25, so the new one enters 3.25 seconds from
    // now.
    const double gap = ahead > 5 ? 0.12 : ahead > 2 ? 0.25 : 0.45;
    at = std::max(now, lastAt_ + gap);
    lastAt_ = at;
  }
  // Measured before the append: a push that finds 240 makes 241, and the oldest 61 go.
  const bool full = entries_.size() >= kTrimAt;
  entries_.append(Entry{message, at, demo});
  if (full) entries_.remove(0, entries_.size() - kKept);
  ++version_;
}

void ChatFeed::remove(const QString& id) {
  std::lock_guard guard(lock_);
  entries_.removeIf([&id](const Entry& e) { return e.msg.id == id; });
  ++version_;
}

void ChatFeed::clear(bool demoOnly) {
  std::lock_guard guard(lock_);
  if (demoOnly)
    entries_.removeIf([](const Entry& e) { return e.demo; });
  else
    entries_.clear();
  ++version_;
}

ChatFeed::Snapshot ChatFeed::snapshot() const {
  std::lock_guard guard(lock_);
  return {entries_, version_};
}

int64_t ChatFeed::version() const {
  std::lock_guard guard(lock_);
  return version_;
}

double ChatFeed::lastAt() const {
  std::lock_guard guard(lock_);
  return lastAt_;
}

}  // namespace pellavo
