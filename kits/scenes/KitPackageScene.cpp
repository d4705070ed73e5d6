/*
 * Turns a scene file of an installed package into a checked scene. One function builds the binding
 * that answers for cameras, screens and assets by slot or name; the other reads the file, decodes
 * its JSON and parses it against that binding. A read, decode or parse error ends in a logged
 * failure, never in a partly valid scene.
 */
#include "kits/scenes/KitPackageScene.h"

#include "kits/library/KitLibrary.h"
#include "support/JsonFile.h"
#include "support/Localized.h"
#include "support/LogLine.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace pellavo {

KitBinding packageSceneBinding(const KitSceneServices& checks, const QString& installedFolder,
                               const QStringList& cameraIDs, const std::optional<QString>& firstScreenSource) {
  KitBinding binding;
  binding.checks = checks;
  // The lambdas hold copies, so the binding can outlive the arguments it was built from.
  binding.camera = [cameraIDs](int slot) {
    if (cameraIDs.isEmpty()) return QString();
    // Slots count from 1: with two ids, slot 1 gives index 0 and slot 5 is held at index 1. The
    // empty list is handled first because the upper bound would be -1.
    return cameraIDs.at(std::clamp<qsizetype>(slot - 1, 0, cameraIDs.size() - 1));
  };
  const QString screen = firstScreenSource.value_or(QStringLiteral("screen:none"));
  binding.screen = [screen](int) { return screen; };
  binding.asset = [installedFolder](const QString& name) { return KitLibrary::assetURL(installedFolder, name); };
  binding.home = installedFolder;
  return binding;
}

Result<KitSceneResult> readPackageScene(const QString& installedFolder, const QString& itemPath,
                                        const KitBinding& binding) {
  auto unreadable = [](const QString& why) {
    logLine(QStringLiteral("[paket] sahne eklenemedi: ") + why);
    return makeFailure(localized("Sahne eklenemedi."), {}, why);
  };
  QFile file(QDir(installedFolder).filePath(itemPath));
  if (!file.open(QIODevice::ReadOnly)) return unreadable(file.errorString());
  const Result<QJsonValue> document = decodeJson(file.readAll());
  if (!document.ok()) return unreadable(document.failure().detail.isEmpty() ? document.failure().message
                                                                           : document.failure().detail);
  auto report = std::make_shared<KitReport>();
  std::optional<KitSceneResult> result = KitSceneResult::parse(*document, binding, report);
  const std::vector<KitIssue> errors = report->errors();
  // A parse can return a scene and still report errors, so both are checked; with no scene and no
  // error the detail is "?".
  if (!result || !errors.empty()) {
    const QString first = errors.empty() ? QStringLiteral("?") : errors.front().path + u' ' + errors.front().message;
    logLine(QStringLiteral("[paket] sahne okunamadı: ") + first);
    return makeFailure(localized("Sahne okunamadı (%lld hata).", static_cast<int64_t>(errors.size())), {}, first);
  }
  return std::move(*result);
}

}  // namespace pellavo
