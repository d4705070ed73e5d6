#pragma once
// Splits bytes into lines as they arrive, looking at each byte once: each
// complete line (line feed removed, then a trailing carriage return) that is
// not empty goes to `line`; a line past the limit goes to `overlong` once, as
// soon as it passes, and the rest of it is dropped, so that a line that never
// ends holds no more than the limit.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace pellavo {

class LineReader {
 public:
  using Line = std::function<void(const QByteArray&)>;
  using Overlong = std::function<void()>;

  // The longest line taken, line feed not counted.
  explicit LineReader(qsizetype limit) : limit_(limit) {}

  void feed(QByteArrayView bytes, const Line& line, const Overlong& overlong);
  // The end of input: the last line may end without a line feed.
  void finish(const Line& line);

  // The unfinished line kept so far.
  const QByteArray& pending() const { return pending_; }

 private:
  qsizetype limit_;
  QByteArray pending_;
  bool skipping_ = false;
};

}  // namespace pellavo
