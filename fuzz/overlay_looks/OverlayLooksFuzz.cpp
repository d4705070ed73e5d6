// Alert and chat-look documents come from kit packages with a script beside
// them. The bytes are a document, a NUL, then the script's source; both
// readers take them (with the six sample events and the sample row run) and
// a plan the alert gives is drawn. Nothing may crash or hang past the
// scripts' time limits.

#include "kits/overlays/alerts/AlertItem.h"
#include "kits/overlays/chatlooks/ChatLook.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  static QTemporaryDir dir;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype cut = bytes.indexOf('\0');
  const QByteArray document = cut < 0 ? bytes : bytes.left(cut);
  const QByteArray script = cut < 0 ? QByteArray() : bytes.mid(cut + 1);
  for (const char* file : {"alert.js", "chat.js"}) {
    QFile f(dir.filePath(QLatin1String(file)));
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(script);
  }
  const std::function<std::optional<QString>(const QString&)> resolver = [](const QString& asset) -> std::optional<QString> {
    const QString path = dir.filePath(asset);
    if (asset.contains(QLatin1Char('/')) || !QFile::exists(path)) return std::nullopt;
    return path;
  };
  const QJsonValue json = QJsonDocument::fromJson(document).object();
  pellavo::KitReport alertReport;
  if (auto item = pellavo::AlertItem::parse(json, QStringLiteral("kit:fuzz/alert"), &resolver, alertReport))
    for (const pellavo::ChatMessage& m : pellavo::sampleChatMessages())
      if (auto plan = item->script->plan(m, {}, 1080, 1920, 0.25); plan && plan->isFree())
        (void)item->script->drawFree(*plan, 1, 0.25);
  pellavo::KitReport chatReport;
  (void)pellavo::ChatLookItem::parse(json, QStringLiteral("kit:fuzz/chat"), &resolver, chatReport);
  return 0;
}
