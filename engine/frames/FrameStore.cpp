/*
 * Stores the newest picture per identifier and passes it on. A put stores under lock_, raises the
 * change count, then calls the tap and the watcher through shared pointers copied under their own
 * locks, so a callback runs unlocked and may call the store again. Reads go through latest, which
 * applies the blocked set.
 */
#include "engine/frames/FrameStore.h"

#include "platform/MediaClock.h"
#include "engine/frames/SourceIds.h"

namespace pellavo {

// Pairs with the increment in put, which follows the store: whoever sees the new count also finds
// the new picture.
uint64_t FrameStore::changes() const { return changeCount_.load(std::memory_order_acquire); }

FrameStore& FrameStore::handed(FrameStore* store, const char* who) {
  if (!store) qFatal("[%s] made without a frame store", who);
  return *store;
}

void FrameStore::put(PixelBufferRef buffer, const QString& id) {
  if (!buffer) return;
  const double now = MediaClock::now();
  PixelBufferRef replaced;  // released after the lock, so its pool is not entered under ours
  {
    std::lock_guard guard(lock_);
    Frame& frame = frames_[id];
    replaced = std::exchange(frame.buffer, buffer);
    frame.time = now;
  }
  if (replaced != buffer) changeCount_.fetch_add(1, std::memory_order_acq_rel);
  // Without this the old buffer would be held until the tap and the watcher return.
  replaced.reset();
  if (!sourceid::isInternal(id)) {
    std::shared_ptr<const Tap> tap;
    {
      std::lock_guard guard(tapLock_);
      tap = tap_;
    }
    // The copied pointer keeps the function alive, so a tap may still be called shortly after
    // setTap has replaced it.
    if (tap) (*tap)(id, buffer, now);
  }
  std::shared_ptr<const Watcher> watcher;
  {
    std::lock_guard guard(watchersLock_);
    auto it = watchers_.constFind(id);
    if (it != watchers_.constEnd()) watcher = *it;
  }
  if (watcher) (*watcher)(buffer, now);
}

std::optional<FrameStore::Frame> FrameStore::latest(const QString& id) const {
  std::lock_guard guard(lock_);
  // Blocking only hides: the picture stays stored, put still updates it, and it is readable again
  // once unblocked.
  if (blocked_.contains(id)) return std::nullopt;
  auto it = frames_.constFind(id);
  if (it == frames_.constEnd()) return std::nullopt;
  return *it;
}

PixelBufferRef FrameStore::fresh(const QString& id, double maximumAge) const {
  auto frame = latest(id);
  if (!frame) return nullptr;
  // Strictly younger: a picture exactly `maximumAge` old is stale.
  if (MediaClock::now() - frame->time < maximumAge) return frame->buffer;
  return nullptr;
}

void FrameStore::touch(const QString& id) {
  const double now = MediaClock::now();
  std::lock_guard guard(lock_);
  auto it = frames_.find(id);
  if (it != frames_.end()) it->time = now;
}

void FrameStore::remove(const QString& id) {
  // Declared before the guard, because locals are destroyed in reverse order and the lock must go
  // first.
  Frame removed;
  std::lock_guard guard(lock_);
  auto it = frames_.find(id);
  if (it == frames_.end()) return;
  removed = std::move(*it);  // destroyed after the lock is released
  frames_.erase(it);
  changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

void FrameStore::setBlocked(const QSet<QString>& ids) {
  std::lock_guard guard(lock_);
  if (blocked_ == ids) return;
  blocked_ = ids;
  changeCount_.fetch_add(1, std::memory_order_acq_rel);
}

void FrameStore::setTap(Tap tap) {
  // An empty function becomes a null pointer, which is what put tests for.
  std::shared_ptr<const Tap> next = tap ? std::make_shared<const Tap>(std::move(tap)) : nullptr;
  std::shared_ptr<const Tap> old;
  {
    std::lock_guard guard(tapLock_);
    old = std::exchange(tap_, std::move(next));
  }
  // `old` is released here, outside any store lock; a call still running on
  // another thread holds its own reference.
}

void FrameStore::watch(const QString& id, Watcher watcher) {
  if (!watcher) {
    unwatch(id);
    return;
  }
  auto next = std::make_shared<const Watcher>(std::move(watcher));
  std::shared_ptr<const Watcher> old;
  std::lock_guard guard(watchersLock_);
  auto it = watchers_.find(id);
  if (it != watchers_.end()) {
    old = std::exchange(*it, std::move(next));
  } else {
    watchers_.insert(id, std::move(next));
  }
}

void FrameStore::unwatch(const QString& id) {
  std::shared_ptr<const Watcher> old;
  std::lock_guard guard(watchersLock_);
  // An unknown identifier yields a null pointer, so unwatching twice does no harm.
  old = watchers_.take(id);
}

}  // namespace pellavo
