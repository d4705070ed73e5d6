/*
 * Keeps pictures by key in a list ordered from latest use to oldest, with a hash from key to list
 * position and a running byte total. Inserting evicts from the back by size, ageing drops entries
 * by idle time, and both must change list, hash and total together.
 */
#include "engine/renderer/TextCache.h"

namespace pellavo {

std::optional<Picture> TextCache::find(const QString& key, double now) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    ++misses_;
    return std::nullopt;
  }
  auto entry = *it;
  entry->used = now;
  // Splicing relinks the node without copying it, so the iterator stored in the index stays valid.
  entries_.splice(entries_.begin(), entries_, entry);
  return entry->picture;
}

void TextCache::insert(const QString& key, const Picture& picture, int64_t bytes, double now) {
  // An entry under the same key leaves first, or its bytes would stay in the total.
  if (auto it = index_.find(key); it != index_.end()) {
    bytes_ -= (*it)->bytes;
    entries_.erase(*it);
    index_.erase(it);
  }
  ++inserts_;
  entries_.push_front(Entry{key, picture, bytes, now});
  index_.insert(key, entries_.begin());
  bytes_ += bytes;
  // The newest entry stays even when it alone passes the cap: it is drawn now.
  while (bytes_ > limit_ && entries_.size() > 1) {
    // This refers into the list, so its bytes and key are read before the pop destroys it.
    const Entry& last = entries_.back();
    bytes_ -= last.bytes;
    index_.remove(last.key);
    entries_.pop_back();
  }
}

void TextCache::age(double now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // An entry idle for exactly kMaxAge is dropped.
    if (now - it->used < kMaxAge) {
      ++it;
      continue;
    }
    bytes_ -= it->bytes;
    index_.remove(it->key);
    it = entries_.erase(it);
  }
}

void TextCache::clear() {
  entries_.clear();
  index_.clear();
  bytes_ = 0;
}

}  // namespace pellavo
