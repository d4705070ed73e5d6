#include "diagnostics/runtake/RunTakeLab.h"

#include "diagnostics/editor/EditorLab.h"
#include "diagnostics/replay/Capture.h"
#include "kits/background/KitBackgroundItem.h"
#include "kits/interactions/InteractionItem.h"
#include "kits/library/ItemSettings.h"
#include "kits/previews/KitStandin.h"
#include "kits/validation/KitReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

#include <cmath>

namespace pellavo::RunTakeLab {

namespace {

using ReplayLab::print;

// An asset named by an outside document: a file inside the document's own
// folder, never a path that climbs out of it.
std::optional<QString> assetIn(const QString& folder, const QString& name) {
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString path = QDir::cleanPath(QDir(root).filePath(name));
  if (QDir::isAbsolutePath(name) || !path.startsWith(root + QLatin1Char('/')) || !QFileInfo(path).isFile())
    return std::nullopt;
  return path;
}

// The document's JSON and its item id ("lab:" + the file name without its
// extension); a document that cannot be read or is not JSON leaves its reason in the report.
std::optional<QJsonValue> readDocument(const QString& path, KitReport& report) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    KitObject::error(report, QString(), file.errorString());
    return std::nullopt;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) {
    KitObject::error(report, QString(), error.errorString());
    return std::nullopt;
  }
  return doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
}

QString itemID(const QString& path) { return QStringLiteral("lab:") + QFileInfo(path).completeBaseName(); }

std::optional<std::pair<interaction::InteractionItem, QString>> loadItem(const QString& path) {
  KitReport report;
  std::optional<std::pair<interaction::InteractionItem, QString>> item;
  if (const auto json = readDocument(path, report)) {
    const QString folder = QFileInfo(path).absolutePath();
    const interaction::InteractionItem::AssetPath assets = [folder](const QString& name) { return assetIn(folder, name); };
    item = interaction::InteractionItem::parse(*json, itemID(path), &assets, report, false);
  }
  if (!item || !report.isValid()) {
    print(QStringLiteral("okunamadı ") + QFileInfo(path).fileName() + QStringLiteral(": ") + report.summary());
    return std::nullopt;
  }
  return item;
}

std::optional<KitBackgroundItem> loadBackground(const QString& path) {
  auto report = std::make_shared<KitReport>();
  std::optional<KitBackgroundItem> item;
  if (const auto json = readDocument(path, *report)) {
    const QString folder = QFileInfo(path).absolutePath();
    item = KitBackgroundItem::parse(*json, itemID(path), [folder](const QString& name) { return assetIn(folder, name); },
                                    report);
  }
  if (!item || !report->isValid()) {
    print(QStringLiteral("arka plan okunamadı: ") + report->summary());
    return std::nullopt;
  }
  return item;
}

}  // namespace

std::optional<Arguments> parse(const QStringList& args) {
  const qsizetype at = args.indexOf(QStringLiteral("--runtake"));
  if (at < 0 || at + 3 >= args.size()) return std::nullopt;
  Arguments a;
  a.out = args[at + 1];
  a.three = args[at + 2];
  a.interaction = args[at + 3];
  if (at + 4 < args.size()) {
    bool ok = false;
    const double seconds = args[at + 4].toDouble(&ok);
    if (ok && std::isfinite(seconds)) a.seconds = seconds;
  }
  if (const qsizetype bg = args.indexOf(QStringLiteral("--bg")); bg >= 0 && bg + 1 < args.size()) a.background = args[bg + 1];
  return a;
}

std::optional<int> runTakeFlags(const CommandLine& line) {
  const auto arguments = parse(line.arguments());
  if (!arguments) return std::nullopt;
  return run(*arguments);
}

int run(const Arguments& a) {
  EditorLab::prepareRun();
  (void)QDir(a.out).removeRecursively();
  (void)QDir().mkpath(a.out);
  ItemSettings::shared().transient = true;

  const auto three = loadItem(a.three);
  if (!three) return 1;
  const auto interaction = loadItem(a.interaction);
  if (!interaction) return 1;

  const QImage camera = KitStandin::cameraFrames(0).first;
  if (!camera.isNull()) (void)camera.convertToFormat(QImage::Format_RGB32).save(QDir(a.out).filePath(QStringLiteral("ornek.jpg")), "jpg");
  if (a.background && !loadBackground(*a.background)) return 1;

  // The recorded take with its 3D layer, and its timing in the editor, are
  // not built yet: a run without them would time something else.
  print(QStringLiteral("3D katmanı çalıştırılamıyor: 3D katmanlı kayıt bu sürümde yok (") + three->first.title +
        QStringLiteral(")"));
  return 1;
}

}  // namespace pellavo::RunTakeLab
