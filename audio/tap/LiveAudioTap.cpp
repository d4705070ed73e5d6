/*
 * Copies each block of the mix into one ring per reader, which that reader drains at its own pace.
 * Joining and leaving edit list_ under lock_ and publish it through readers_, where the writer
 * finds it without that lock. The listener hears when the list stops or starts being empty.
 */
#include "audio/tap/LiveAudioTap.h"

#include <algorithm>

namespace pellavo {

void LiveAudioTap::write(const float* samples, int64_t n) {
  if (!active_.load(std::memory_order_acquire) || n <= 0) return;
  const auto readers = readers_.read();
  for (const Reader& reader : *readers) reader.ring->write(samples, n);
}

void LiveAudioTap::setActivityListener(std::function<void()> listener) {
  std::lock_guard guard(listenerLock_);
  listener_ = std::move(listener);
}

void LiveAudioTap::notifyActivity() {
  std::function<void()> listener;
  {
    // The listener is copied so that it runs unlocked and may itself replace the listener.
    std::lock_guard guard(listenerLock_);
    listener = listener_;
  }
  if (listener) listener();
}

int LiveAudioTap::addReader() {
  auto ring = std::make_shared<AudioRing>(kSeconds, 48000);
  int id = 0;
  bool first = false;
  {
    std::lock_guard guard(lock_);
    id = nextID_++;
    first = list_.empty();
    list_.push_back(Reader{id, std::move(ring)});
    readers_.set(list_);
    // Set after the list is published: a writer that sees true also finds the new reader.
    active_.store(true, std::memory_order_release);
  }
  if (first) notifyActivity();
  return id;
}

void LiveAudioTap::removeReader(int id) {
  bool last = false;
  {
    std::lock_guard guard(lock_);
    const auto it = std::find_if(list_.begin(), list_.end(), [id](const Reader& r) { return r.id == id; });
    if (it == list_.end()) return;
    list_.erase(it);
    last = list_.empty();
    active_.store(!last, std::memory_order_release);
    readers_.set(list_);
  }
  if (last) notifyActivity();
}

// The pointer holds only while lock_ is held, since removeReader() may drop the ring.
AudioRing* LiveAudioTap::ringOf(int id) const {
  for (const Reader& r : list_)
    if (r.id == id) return r.ring.get();
  return nullptr;
}

int64_t LiveAudioTap::available(int id) {
  std::lock_guard guard(lock_);
  const AudioRing* ring = ringOf(id);
  return ring ? ring->available() : 0;
}

void LiveAudioTap::read(int id, float* destination, int64_t n) {
  if (n <= 0) return;
  std::lock_guard guard(lock_);
  // Lists replaced while the writer was busy go now, on this thread.
  readers_.reclaim();
  AudioRing* ring = ringOf(id);
  if (ring) ring->take(destination, n);
  else std::fill(destination, destination + 2 * n, 0.0f);
}

}  // namespace pellavo
