#include "onair/three/ThreeEditorRuns.h"

#include "onair/interactions/InteractionEngine.h"
#include "onair/three/ThreeHost.h"
#include "kits/interactions/InteractionLibrary.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::three {

std::optional<RecordedItem> resolveRecordedItem(const QString& itemID, const std::optional<QString>& path) {
  if (auto found = ThreeHost::shared().resolve(itemID, path)) return RecordedItem{found->first, found->second};
  if (itemID.isEmpty()) return std::nullopt;
  const interaction::InteractionLibrary& library = interaction::InteractionLibrary::shared();
  auto item = library.item(itemID);
  if (!item) return std::nullopt;
  auto source = library.script(itemID);
  if (!source) return std::nullopt;
  return RecordedItem{*item, *source};
}

std::optional<QString> layerSettingsJSON(const ThreeBox& spec) {
  auto found = ThreeHost::shared().resolve(spec.item, spec.path);
  if (!found) return std::nullopt;
  const QJsonObject object = QJsonObject::fromVariantMap(ThreeHost::settings(found->first, spec.values));
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString replayLanguage() { return interaction::InteractionEngine::language(); }

std::optional<Picture> replayThreePicture(const interaction::InteractionReplay& replay) {
  if (!replay.script || !replay.script->three) return std::nullopt;
  auto picture = replay.script->three->currentImage();
  if (!picture || picture->isEmpty()) return std::nullopt;
  return picture;
}

}  // namespace pellavo::three
