// What the web layer lab reads from outside: a page's console lines (its
// messages behind the lab's prefix, then taken by the frame counter) and the
// /proc stat lines of any process, whose names anyone may choose. The first
// byte picks which; neither may crash, and the counter keeps its bounds.

#include "diagnostics/labs/weblab/PageMessages.h"
#include "diagnostics/labs/weblab/ProcessLoad.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace pellavo::WebLayerLab;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1) {
    if (auto stat = readProcessStat(bytes))
      if (stat->ticks < 0) __builtin_trap();
    (void)engineKind(bytes);
    return 0;
  }
  static const QString prefix = QStringLiteral("p:");
  Frames frames;
  for (const QByteArray& line : bytes.split('\x1e')) {
    const qint64 before = frames.count;
    if (auto message = readConsoleMessage(prefix, QString::fromUtf8(line))) frames.receive(message->body);
    if (frames.count < before || frames.count > before + 1 || frames.times.size() > Frames::kMaxTimes) __builtin_trap();
  }
  return 0;
}
