#pragma once
// One value shared between its owners (ordinary threads, which replace it)
// and real-time threads (which only read it). A read is wait-free and never
// allocates or frees: it counts itself in, loads the current value and counts
// itself out when its `Read` ends. A replaced value is freed by an owner, in
// set(), clear() or reclaim(), once it has seen no read in progress after the
// replacement; until then it waits in the retired list. So a real-time thread
// never drops the last reference to anything, however often the owners
// replace the value.
//
// A reader holds a value only for one block; an owner that never replaces the
// value again frees what is left in reclaim() or at destruction.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pellavo {

template <class T>
class RtSlot {
 public:
  // A value held for reading. Keep it only for the block that uses it.
  class Read {
   public:
    Read(Read&& other) noexcept : value_(std::exchange(other.value_, nullptr)), readers_(std::exchange(other.readers_, nullptr)) {}
    Read(const Read&) = delete;
    Read& operator=(const Read&) = delete;
    Read& operator=(Read&&) = delete;
    ~Read() {
      if (readers_) readers_->fetch_sub(1, std::memory_order_seq_cst);
    }

    const T* get() const noexcept { return value_; }
    const T& operator*() const noexcept { return *value_; }
    const T* operator->() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != nullptr; }

   private:
    friend class RtSlot;
    Read(const T* value, std::atomic<int>* readers) : value_(value), readers_(readers) {}
    const T* value_;
    std::atomic<int>* readers_;
  };

  RtSlot() = default;
  explicit RtSlot(T initial) : current_(new T(std::move(initial))) {}
  RtSlot(const RtSlot&) = delete;
  RtSlot& operator=(const RtSlot&) = delete;
  // No read may be in progress.
  ~RtSlot() { delete current_.load(std::memory_order_acquire); }

  // Any thread, real-time safe. Empty when the slot holds no value.
  Read read() const noexcept {
    // Sequentially consistent: an owner that sees no read after replacing the
    // value knows every later read loads the replacement.
    readers_.fetch_add(1, std::memory_order_seq_cst);
    return Read(current_.load(std::memory_order_seq_cst), &readers_);
  }

  // Owners: replace the value (or drop it), then free what no read can still hold.
  void set(T value) { replace(std::make_unique<T>(std::move(value))); }
  void clear() { replace(nullptr); }
  void reclaim() {
    std::lock_guard guard(owner_);
    reclaimLocked();
  }
  // Replaced values not freed yet.
  size_t retiredCount() const {
    std::lock_guard guard(owner_);
    return retired_.size();
  }

 private:
  void replace(std::unique_ptr<T> next) {
    std::lock_guard guard(owner_);
    std::unique_ptr<T> old(current_.exchange(next.release(), std::memory_order_seq_cst));
    if (old) retired_.push_back(std::move(old));
    reclaimLocked();
  }
  void reclaimLocked() {
    if (retired_.empty() || readers_.load(std::memory_order_seq_cst) != 0) return;
    retired_.clear();
  }

  std::atomic<T*> current_{nullptr};
  mutable std::atomic<int> readers_{0};
  mutable std::mutex owner_;  // owners only; never taken by a reader
  std::vector<std::unique_ptr<T>> retired_;
};

}  // namespace pellavo
