// The live-chat stream's splitter over arbitrary bytes. The first byte picks
// how the rest is cut into pieces; whatever the cut, the objects handed on
// must be the same, each must run from an opening to a closing brace, and
// none may pass the size limit.

#include "platforms/webapi/ChatStreamSplitter.h"
#include "support/JsonFile.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

using namespace pellavo;

namespace {

QList<QByteArray> split(const QByteArray& bytes, qsizetype piece, bool* ok) {
  ChatStreamSplitter splitter;
  QList<QByteArray> out;
  *ok = true;
  for (qsizetype at = 0; at < bytes.size() && *ok; at += piece)
    *ok = splitter.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), [&](const QByteArray& o) { out.append(o); });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const qsizetype piece = 1 + data[0] % 17;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  bool whole = false, cut = false;
  const QList<QByteArray> once = split(bytes, bytes.size() + 1, &whole);
  const QList<QByteArray> pieces = split(bytes, piece, &cut);
  if (whole != cut || once != pieces) __builtin_trap();
  for (const QByteArray& object : once) {
    if (!object.startsWith('{') || !object.endsWith('}') || object.size() > ChatStreamSplitter::kObjectLimit) __builtin_trap();
    (void)decodeJson(object, false);
  }
  return 0;
}
