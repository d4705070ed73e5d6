/*
 * Builds each side's opening handshake block as one zero-filled buffer and overwrites just the
 * bytes after the eight-byte time and zero fields with system randomness.
 */
#include "output/rtmp/chunk/Handshake.h"

#include "support/ByteOrder.h"

#include <QRandomGenerator>

#include <cstring>

namespace pellavo::rtmp {
namespace {

void fillRandom(char* out, size_t size) {
  while (size > 0) {
    const quint32 r = QRandomGenerator::system()->generate();
    // The last draw may be cut short, so sizes that aren't multiples of four never overrun.
    const size_t n = size < sizeof r ? size : sizeof r;
    std::memcpy(out, &r, n);
    out += n;
    size -= n;
  }
}

}  // namespace

QByteArray makeC0C1(uint32_t timeMs) {
  QByteArray out(static_cast<qsizetype>(1 + kHandshakeSize), '\0');
  char* p = out.data();
  p[0] = static_cast<char>(kRtmpVersion);
  bigEndian::putU32(p + 1, timeMs);
  fillRandom(p + 9, kHandshakeSize - 8);
  return out;
}

QByteArray makeS0S1S2(const uint8_t* c1) {
  QByteArray out(static_cast<qsizetype>(1 + 2 * kHandshakeSize), '\0');
  char* p = out.data();
  p[0] = static_cast<char>(kRtmpVersion);
  fillRandom(p + 1 + 8, kHandshakeSize - 8);
  // `c1` must point past the version byte at 1536 readable bytes.
  std::memcpy(p + 1 + kHandshakeSize, c1, kHandshakeSize);
  return out;
}

}  // namespace pellavo::rtmp
