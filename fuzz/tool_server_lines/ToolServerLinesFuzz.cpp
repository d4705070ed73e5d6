// The tool server reads whatever an outside agent writes. Any line must get
// at most one reply, and a reply is always exactly one JSON-RPC object line.

#include "agent/toolserver/Server.h"
#include "agent/toolserver/ToolServerLoop.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The draft tools read the kit root; a fuzz run never sees the user's drafts.
  static const bool hermetic = qputenv("PELLAVO_KIT_ROOT", "/nonexistent/pellavo-fuzz-kits");
  (void)hermetic;
  QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  int replies = 0;
  pellavo::Server server([&replies](const QByteArray& bytes) {
    ++replies;
    if (!bytes.endsWith('\n') || bytes.count('\n') != 1) std::abort();
    const QJsonDocument reply = QJsonDocument::fromJson(bytes);
    if (!reply.isObject() || reply.object().value(QLatin1String("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
      std::abort();
  });
  int lines = 0;
  input.append('\n');
  pellavo::takeLines(input, [&](const QByteArray& line) {
    ++lines;
    const int before = replies;
    server.handle(line);
    if (replies - before > 1) std::abort();
  });
  if (!input.isEmpty() || replies > lines) std::abort();
  return 0;
}
