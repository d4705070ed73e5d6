#pragma once
// A set of the most recent identifiers, bounded by count: once full, each new
// identifier pushes out the oldest. For dropping repeats of outside messages
// without keeping every id of a long run.

#include <QSet>
#include <QString>

#include <deque>

namespace pellavo {

class RecentIds {
 public:
  explicit RecentIds(int capacity) : capacity_(capacity > 0 ? capacity : 1) {}

  bool contains(const QString& id) const { return set_.contains(id); }
  // False when `id` is already held (nothing changes then).
  bool insert(const QString& id) {
    if (set_.contains(id)) return false;
    set_.insert(id);
    order_.push_back(id);
    while (static_cast<int>(order_.size()) > capacity_) {
      set_.remove(order_.front());
      order_.pop_front();
    }
    return true;
  }
  int size() const { return static_cast<int>(order_.size()); }
  int capacity() const { return capacity_; }

 private:
  int capacity_;
  QSet<QString> set_;
  std::deque<QString> order_;
};

}  // namespace pellavo
