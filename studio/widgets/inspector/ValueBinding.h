#pragma once
// How an inspector section reaches the value it edits without holding a copy:
// read the current value, write a whole changed one.

#include <functional>

namespace pellavo {

template <class T>
struct ValueBinding {
  std::function<T()> get;
  std::function<void(const T&)> set;

  // Reads, changes a copy and writes it back.
  template <class F>
  void edit(F&& change) const {
    T value = get();
    change(value);
    set(value);
  }
};

}  // namespace pellavo
