#pragma once
// Cuts a byte stream of JSON objects sent one after another (with white
// space, commas or list brackets between them) into whole top-level objects.
// Braces inside strings do not count; an escaped quotation mark does not end
// a string. Each byte is looked at once; the buffer keeps its storage.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace pellavo {

class ChatStreamSplitter {
 public:
  // One object may not grow beyond this; a larger one ends the stream.
  static constexpr qsizetype kObjectLimit = 2 * 1024 * 1024;

  // Hands every object completed by `bytes` to `deliver`, in order. False when
  // the object being collected passed kObjectLimit; the splitter is then spent
  // and takes nothing more.
  bool feed(QByteArrayView bytes, const std::function<void(const QByteArray&)>& deliver);

  // Bytes of an object not yet closed (dropped when the stream ends).
  qsizetype pending() const { return buffer_.size(); }
  bool overflowed() const { return overflowed_; }

 private:
  QByteArray buffer_;
  int depth_ = 0;
  bool inString_ = false;
  bool escaped_ = false;
  bool overflowed_ = false;
};

}  // namespace pellavo
