#pragma once
// A receive buffer that is appended at the back and consumed at the front
// without moving the rest on every chunk.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pellavo::rtmp {

class ByteQueue {
 public:
  const uint8_t* data() const { return bytes_.data() + head_; }
  size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return size() == 0; }

  void append(const void* data, size_t size) {
    if (head_ > 0 && head_ >= bytes_.size() / 2) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void consume(size_t n) {
    head_ += n < size() ? n : size();
    if (head_ == bytes_.size()) clear();
  }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
};

}  // namespace pellavo::rtmp
