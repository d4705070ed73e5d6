#include "output/tap/LiveAudioTap.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace pellavo {

namespace {
constexpr size_t kReserveReaders = 16;
}

void LiveAudioTap::SpinLock::lock() noexcept {
  for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins) {
    if (spins > 64) std::this_thread::yield();
  }
}

LiveAudioTap& LiveAudioTap::shared() {
  // Never destroyed: the audio threads keep writing while the process exits,
  // and a destroyed tap would hand them a freed ring.
  static LiveAudioTap* tap = new LiveAudioTap;
  return *tap;
}

LiveAudioTap::LiveAudioTap() : buf_(new float[kCapacity]()) {
  // Reserved up front so that adding a reader does not allocate under the lock.
  ids_.reserve(kReserveReaders);
  pending_.reserve(kReserveReaders);
}

void LiveAudioTap::write(const float* samples, int64_t n) {
  if (!active_.load(std::memory_order_acquire) || n <= 0) return;
  std::lock_guard guard(lock_);
  int64_t count = 2 * n;
  // Only the newest ring's worth can survive; skip what would be overwritten anyway.
  if (count > kCapacity) {
    const int64_t skip = count - kCapacity;
    samples += skip;
    w_ = (w_ + skip) % kCapacity;
    count = kCapacity;
  }
  const int64_t first = std::min(count, kCapacity - w_);
  std::copy(samples, samples + first, buf_.get() + w_);
  std::copy(samples + first, samples + count, buf_.get());
  w_ = (w_ + count) % kCapacity;
  for (int64_t& p : pending_) p = std::min(p + 2 * n, kCapacity);
}

int LiveAudioTap::addReader() {
  // Larger lists are made with the lock released, so the real-time writer never
  // spins behind the allocator; the old lists are freed after the lock too.
  std::vector<int> ids;
  std::vector<int64_t> pending;
  for (;;) {
    size_t wanted = 0;
    {
      std::lock_guard guard(lock_);
      const bool room = ids_.size() < ids_.capacity() && pending_.size() < pending_.capacity();
      const bool spare = ids.capacity() > ids_.size() && pending.capacity() > pending_.size();
      if (room || spare) {
        if (!room) {
          ids.assign(ids_.begin(), ids_.end());
          pending.assign(pending_.begin(), pending_.end());
          ids_.swap(ids);
          pending_.swap(pending);
        }
        const int id = nextID_++;
        ids_.push_back(id);
        pending_.push_back(0);
        active_.store(true, std::memory_order_release);
        return id;
      }
      wanted = std::max(2 * ids_.size(), kReserveReaders);
    }
    ids.reserve(wanted);
    pending.reserve(wanted);
  }
}

void LiveAudioTap::removeReader(int id) {
  std::lock_guard guard(lock_);
  const int i = indexOf(id);
  if (i >= 0) {
    ids_.erase(ids_.begin() + i);
    pending_.erase(pending_.begin() + i);
  }
  active_.store(!ids_.empty(), std::memory_order_release);
}

int64_t LiveAudioTap::available(int id) const {
  std::lock_guard guard(lock_);
  const int i = indexOf(id);
  return i < 0 ? 0 : pending_[i] / 2;
}

void LiveAudioTap::read(int id, float* destination, int64_t n) {
  if (n <= 0) return;
  std::lock_guard guard(lock_);
  const int i = indexOf(id);
  if (i < 0) {
    std::fill(destination, destination + 2 * n, 0.0f);
    return;
  }
  const int64_t c = pending_[i];
  const int64_t k = std::min(c, 2 * n);
  const int64_t start = (w_ - c + kCapacity) % kCapacity;
  const int64_t first = std::min(k, kCapacity - start);
  std::copy(buf_.get() + start, buf_.get() + start + first, destination);
  std::copy(buf_.get(), buf_.get() + (k - first), destination + first);
  std::fill(destination + k, destination + 2 * n, 0.0f);
  pending_[i] = c - k;
}

int64_t LiveAudioTap::writePosition() const {
  std::lock_guard guard(lock_);
  return w_;
}

int LiveAudioTap::indexOf(int id) const {
  const auto it = std::find(ids_.begin(), ids_.end(), id);
  return it == ids_.end() ? -1 : static_cast<int>(it - ids_.begin());
}

}  // namespace pellavo
