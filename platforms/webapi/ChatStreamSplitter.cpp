/*
 * Tracks brace depth and string state byte by byte; since both live in members, an object may be
 * cut anywhere between two calls to feed().
 */
#include "platforms/webapi/ChatStreamSplitter.h"

namespace pellavo {

bool ChatStreamSplitter::feed(QByteArrayView bytes, const std::function<void(const QByteArray&)>& deliver) {
  if (overflowed_) return false;
  for (const char c : bytes) {
    if (depth_ == 0 && c != '{') continue;  // separators and list brackets between objects
    // Checked before the byte is added, so an object of exactly kObjectLimit bytes still passes.
    if (buffer_.size() >= kObjectLimit) {
      overflowed_ = true;
      buffer_.clear();
      buffer_.squeeze();
      return false;
    }
    buffer_.append(c);
    if (inString_) {
      if (escaped_)
        escaped_ = false;
      else if (c == '\\')
        escaped_ = true;
      else if (c == '"')
        inString_ = false;
      // Inside a string, braces must not reach the depth count below.
      continue;
    }
    if (c == '"') {
      inString_ = true;
    } else if (c == '{') {
      ++depth_;
    } else if (c == '}') {
      if (--depth_ == 0) {
        deliver(buffer_);
        buffer_.resize(0);  // keeps the storage for the next object
      }
    }
  }
  return true;
}

}  // namespace pellavo
