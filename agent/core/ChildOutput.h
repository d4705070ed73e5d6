#pragma once
// Reading a child's output pipe until the child is done with it.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <mutex>

namespace pellavo {

class ProcessBox;

// Reads `fd` and hands each chunk to `chunk` until end of file, or until the
// child has exited and what it left in the pipe is drained: a grandchild that
// inherited the pipe (a tool server the agent started) must not hold the
// reader after the child itself is gone.
void readChildOutput(int fd, const ProcessBox& box, const std::function<void(const char*, size_t)>& chunk);

// The last `limit` bytes a child wrote, appended from its reader's thread and
// read once it is done (for a sign-in check or a failure text).
class ChildOutputTail {
 public:
  explicit ChildOutputTail(qsizetype limit) : limit_(limit) {}
  void append(const char* data, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    data_.append(data, static_cast<qsizetype>(size));
    // Cut only at twice the limit, so that a flood is not copied on every chunk.
    if (data_.size() > 2 * limit_) data_.remove(0, data_.size() - limit_);
  }
  QString text() const {
    std::lock_guard<std::mutex> hold(lock_);
    return QString::fromUtf8(data_.right(limit_));
  }

 private:
  const qsizetype limit_;
  mutable std::mutex lock_;
  QByteArray data_;
};

}  // namespace pellavo
