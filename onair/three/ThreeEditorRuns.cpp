/*
 * Looks up what a replay needs through the 3D host and turns a failed step into an empty optional.
 */
#include "onair/three/ThreeEditorRuns.h"

#include "onair/interactions/InteractionEngine.h"
#include "onair/three/ThreeHost.h"
#include "kits/interactions/InteractionLibrary.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pellavo::three {

std::optional<RecordedItem> resolveRecordedItem(ThreeHost& host, const QString& itemID,
                                                const std::optional<QString>& path) {
  if (auto found = host.resolve(itemID, path)) return RecordedItem{found->first, found->second};
  // The host may have found an item by its path alone; the library, which goes by id, has nothing
  // to search for here.
  if (itemID.isEmpty()) return std::nullopt;
  const interaction::InteractionLibrary& library = host.library();
  // The host passes over installed items without a 3D stage, so this second lookup is what finds
  // them.
  auto item = library.item(itemID);
  if (!item) return std::nullopt;
  auto source = library.script(itemID);
  if (!source) return std::nullopt;
  return RecordedItem{*item, *source};
}

std::optional<QString> layerSettingsJSON(ThreeHost& host, const ThreeBox& spec) {
  auto found = host.resolve(spec.item, spec.path);
  if (!found) return std::nullopt;
  // The item's defaults come first and the layer's own values replace them, so the text holds the
  // complete settings.
  const QJsonObject object = QJsonObject::fromVariantMap(ThreeHost::settings(found->first, spec.values));
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString replayLanguage() { return interaction::InteractionEngine::language(); }

std::optional<Picture> replayThreePicture(const interaction::InteractionReplay& replay) {
  if (!replay.script || !replay.script->three) return std::nullopt;
  auto picture = replay.script->three->currentImage();
  // An empty picture counts as no frame, so callers have one case to check.
  if (!picture || picture->isEmpty()) return std::nullopt;
  return picture;
}

}  // namespace pellavo::three
