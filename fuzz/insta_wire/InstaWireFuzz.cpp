// Whoever answers on port 6666, or notifies on "BE82", sends these bytes.
// The first byte picks the reader: the TCP stream cut in pieces whose sizes
// the next bytes give, a Bluetooth notification, or a protocol-buffer body
// (decoded, and every nested byte field decoded again).

#include "sources/actioncams/InstaWire.h"

#include <cstdlib>

namespace {

void decodeDeep(const QByteArray& bytes, int depth) {
  for (const auto& [field, value] : pellavo::PB::decode(bytes)) {
    (void)field;
    if (value.kind == pellavo::PB::Value::bytes && depth < 4) decodeDeep(value.data, depth + 1);
  }
  (void)pellavo::PB::fields(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  switch (data[0] % 3) {
    case 0: {
      pellavo::InstaStream stream;
      stream.expectOptions(1);
      stream.onOptions = [](const QByteArray& body) { decodeDeep(body, 0); };
      qsizetype at = 0;
      while (at < rest.size()) {
        const qsizetype piece = 1 + static_cast<uint8_t>(rest[at]) * 4;
        stream.feed(rest.mid(at + 1, piece));
        at += 1 + piece;
      }
      // What stays is at most one incomplete packet.
      if (stream.buffered() > rest.size()) std::abort();
      break;
    }
    case 1:
      if (auto reply = pellavo::InstaWire::bleReply(rest)) decodeDeep(reply->body, 0);
      (void)pellavo::InstaWire::bleEcho(rest);
      break;
    default:
      decodeDeep(rest, 0);
      break;
  }
  return 0;
}
