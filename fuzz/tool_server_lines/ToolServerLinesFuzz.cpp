// The tool server reads whatever an outside agent writes. Any line must get
// at most one reply, and a reply is always exactly one JSON-RPC object line.

#include "agent/toolserver/AssetTools.h"
#include "agent/toolserver/Server.h"
#include "agent/toolserver/ToolServerLoop.h"
#include "app/wiring/KitKindRegistry.h"
#include "kits/library/KitLibraryServices.h"
#include "support/Defaults.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scene tools fit and draw text with Qt's fonts, which need an application object.
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_tool_server_lines";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  // The draft and settings tools read and write the kit root and the user
  // defaults; under /proc nothing can be made, so a fuzz run never sees the
  // user's files nor leaves any, even as root.
  static const bool hermetic = qputenv("PELLAVO_KIT_ROOT", "/proc/pellavo-fuzz/kits") &&
                               qputenv("XDG_CONFIG_HOME", "/proc/pellavo-fuzz/config") &&
                               qputenv("XDG_DATA_HOME", "/proc/pellavo-fuzz/data");
  (void)hermetic;
  // The run's own settings, on a file under /proc that is never written.
  static pellavo::Defaults settings(QStringLiteral("/proc/pellavo-fuzz/config/defaults.json"), {});
  QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // add_asset's Base64 reader: whatever it keeps decodes to what it gives back.
  const QByteArray decoded = pellavo::decodeBase64Loosely(QString::fromUtf8(input));
  if (!decoded.isEmpty() && pellavo::decodeBase64Loosely(QString::fromLatin1(decoded.toBase64())) != decoded)
    std::abort();
  int replies = 0;
  pellavo::KitPreviews previews;
  // No checks: the asset tools say they are not here. The drafts' folders are the registered kinds'.
  pellavo::KitLibraryServices checks;
  checks.kinds = pellavo::registeredKitKinds();
  // Every kind the studio's tool server serves, as its registration makes them.
  static const std::vector<pellavo::KindTools> kinds = pellavo::kitKindToolRows();
  pellavo::Server server([&replies](const QByteArray& bytes) {
    ++replies;
    if (!bytes.endsWith('\n') || bytes.count('\n') != 1) std::abort();
    const QJsonDocument reply = QJsonDocument::fromJson(bytes);
    if (!reply.isObject() || reply.object().value(QLatin1String("jsonrpc")) != QJsonValue(QStringLiteral("2.0")))
      std::abort();
  }, previews, checks, settings, kinds);
  int lines = 0;
  pellavo::LineReader reader(pellavo::kMaxRequestLine);
  const auto line = [&](const QByteArray& text) {
    ++lines;
    const int before = replies;
    server.handle(text);
    if (replies - before > 1) std::abort();
  };
  // Fed in two parts, so that a line split across reads is met too.
  const auto overlong = [&] {
    if (input.size() <= pellavo::kMaxRequestLine) std::abort();
  };
  const qsizetype half = input.size() / 2;
  reader.feed(QByteArrayView(input).first(half), line, overlong);
  reader.feed(QByteArrayView(input).sliced(half), line, overlong);
  reader.finish(line);
  if (!reader.pending().isEmpty() || replies > lines) std::abort();
  return 0;
}
