// Interaction documents come from kit packages with a script beside them. The
// bytes are a document, a NUL, then the script's source: the reader checks
// the document and test-runs the script, and a document it accepts is
// replayed for a second of virtual time with simulated chat and drawn once.
// Nothing may crash, leak or hang past the script's time limit.

#include "kits/interactions/InteractionItem.h"
#include "kits/interactions/InteractionReplay.h"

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
  {
    QFile f(dir.filePath(QStringLiteral("a.js")));
    if (!f.open(QIODevice::WriteOnly)) return 0;
    f.write(script);
  }
  const pellavo::interaction::InteractionItem::AssetPath assets = [](const QString& asset) -> std::optional<QString> {
    const QString path = dir.filePath(asset);
    if (asset.contains(QLatin1Char('/')) || !QFile::exists(path)) return std::nullopt;
    return path;
  };
  const QJsonDocument doc = QJsonDocument::fromJson(document);
  const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
  pellavo::KitReport report;
  auto parsed = pellavo::interaction::InteractionItem::parse(json, QStringLiteral("kit:fuzz/etkilesim"), &assets, report, true);
  if (!parsed || !report.errors().empty()) return 0;
  auto replay = pellavo::interaction::InteractionReplay::create(parsed->first, parsed->second, QStringLiteral("tr"), 42, {});
  if (!replay) return 0;
  replay->advance(1.0, QSize(640, 360), QSize(360, 640));
  const pellavo::Picture base = pellavo::Picture::color(pellavo::PictureColor{0, 0, 0, 1}).cropped(pellavo::RectF(0, 0, 640, 360));
  (void)replay->composite(base, false, 640, 360);
  return 0;
}
