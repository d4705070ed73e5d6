#include "support/LineReader.h"

#include <cstring>

namespace pellavo {

namespace {

void emitLine(QByteArray& text, const LineReader::Line& line) {
  if (text.endsWith('\r')) text.chop(1);
  if (!text.isEmpty()) line(text);
}

}  // namespace

void LineReader::feed(QByteArrayView bytes, const Line& line, const Overlong& overlong) {
  while (!bytes.isEmpty()) {
    const auto* found = static_cast<const char*>(std::memchr(bytes.data(), '\n', static_cast<size_t>(bytes.size())));
    const qsizetype end = found ? found - bytes.data() : bytes.size();
    if (!skipping_) {
      if (pending_.size() + end > limit_) {
        pending_.clear();
        skipping_ = true;
        overlong();
      } else {
        pending_.append(bytes.first(end));
      }
    }
    if (!found) return;
    bytes = bytes.sliced(end + 1);
    if (!skipping_) emitLine(pending_, line);
    pending_.clear();
    skipping_ = false;
  }
}

void LineReader::finish(const Line& line) {
  if (!skipping_) emitLine(pending_, line);
  pending_.clear();
  skipping_ = false;
}

}  // namespace pellavo
