// The chat replay reader over arbitrary file bytes: it must never crash, and
// what it gives back must be sorted by time and of the known kinds.

#include "chat/moderation/ChatReplay.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace pellavo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QList<ChatReplay::Message> messages = ChatReplay::parse(bytes);
  for (qsizetype i = 0; i < messages.size(); ++i) {
    const ChatReplay::Message& m = messages[i];
    if (i > 0 && messages[i - 1].t > m.t) std::abort();
    if (m.kind != QLatin1String("chat") && m.kind != QLatin1String("superChat") && m.kind != QLatin1String("member") &&
        m.kind != QLatin1String("gift"))
      std::abort();
    if (m.kind == QLatin1String("chat") && m.text.isEmpty()) std::abort();
  }
  return 0;
}
