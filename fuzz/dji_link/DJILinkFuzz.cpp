// Any peripheral in reach that calls itself a DJI camera can notify these
// bytes. They arrive in notifications of any size: the first byte of each
// record is the notification's length, the rest its bytes. Pushes and replies
// must be cut and filed without reading past a notification or growing
// without bound.

#include "sources/actioncams/DJILink.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pellavo::DJILink link;
  int infos = 0;
  link.onInfo = [&infos] { ++infos; };
  size_t at = 0;
  while (at < size) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    ++at;
    link.feed(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(length)));
    at += length;
  }
  for (uint16_t seq : {0x8092, 0x8C19, 0x8C2C, 0xEAC8, 0x8C12}) {
    size_t taken = 0;
    while (link.take(seq)) ++taken;
    if (taken > pellavo::DJILink::kInboxDepth) std::abort();
  }
  (void)link.info();
  return 0;
}
