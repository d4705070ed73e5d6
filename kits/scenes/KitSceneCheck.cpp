/*
 * Turns a scene document into a KitSceneResult, gathering problems in one shared report instead of
 * stopping at the first. The top-level fields are read first, then each layer, whose group name is
 * turned into a group id here. Assets, features and data sources collect in the same result along
 * the way. The portrait check comes last and needs a report without errors.
 */
#include "kits/scenes/KitScene.h"

#include "support/Localized.h"

#include <QHash>
#include <QJsonArray>

namespace pellavo {

namespace {

constexpr int kSupportedKitVersion = kKitFormatVersion;
// The warning starts at exactly this many objects.
constexpr qsizetype kManyLayers = 26;

}  // namespace

// Returns nothing only if the document isn't an object. In other cases a result comes back even
// with errors, so the caller has to look at the report before using it.
std::optional<KitSceneResult> KitSceneResult::parse(const QJsonValue& document, const KitBinding& binding,
                                                    const std::shared_ptr<KitReport>& report) {
  if (!document.isObject()) {
    KitObject::error(*report, QString(), QStringLiteral("the scene must be a JSON object"));
    return std::nullopt;
  }
  KitObject top(document.toObject(), QString(), report);
  if (auto kit = top.number(QStringLiteral("kit"), true, 1, 999); kit && static_cast<int>(*kit) != kSupportedKitVersion)
    KitObject::error(*report, top.childPath(QStringLiteral("kit")),
                     QStringLiteral("this app reads kit version %1").arg(kSupportedKitVersion));
  (void)top.text(QStringLiteral("type"), false, QStringList{QStringLiteral("scene")}, 500);
  const std::optional<QString> readName = top.text(QStringLiteral("name"), true, std::nullopt, kKitSceneMaxNameLength);
  const QString name = readName ? *readName : localized("Sahne");
  if (name.trimmed().isEmpty())
    KitObject::error(*report, top.childPath(QStringLiteral("name")), QStringLiteral("must not be empty"));

  KitSceneResult result;
  result.scene.id = QUuid::createUuid();
  result.scene.name = name;

  // Before the layers: their data paths may name these sources' keys.
  result.parseDataSources(top, binding);

  if (auto background = top.object(QStringLiteral("background"), false))
    result.scene.background = result.parseBackground(*background, binding);
  std::optional<std::vector<KitObject>> layers = top.objects(QStringLiteral("layers"), true, kKitSceneMaxLayers);
  top.rejectUnknownFields();

  QHash<QString, QUuid> groupIDs;
  // Index of the latest layer in each group, used to keep groups contiguous. With layers A, A,
  // none, A the last A has index 3, but 1 + 1 is 2, so it is an error.
  QHash<QString, size_t> groupLast;
  for (KitObject& object : layers ? *layers : std::vector<KitObject>{}) {
    auto parsed = result.parseLayer(object, binding);
    // A dropped layer takes no index, so group members on either side of it still count as
    // neighbours.
    if (!parsed) continue;
    auto& [layer, groupName] = *parsed;
    if (groupName) {
      const size_t count = result.scene.layers.size();
      if (groupIDs.contains(*groupName)) {
        if (groupLast.value(*groupName) + 1 != count)
          KitObject::error(*report, object.childPath(QStringLiteral("group")),
                           QStringLiteral("the layers of group \"%1\" must be next to each other in the list")
                               .arg(*groupName));
      } else {
        const QUuid id = QUuid::createUuid();
        // Created at its first member, so groups stand in the order in which they first appear.
        result.scene.groups.push_back(LayerGroup{id, *groupName, true, false});
        groupIDs.insert(*groupName, id);
      }
      layer.group = groupIDs.value(*groupName);
      groupLast.insert(*groupName, count);
    }
    result.scene.layers.push_back(std::move(layer));
  }

  // Every object counts, also those that gave no layer.
  if (auto value = top.dict().value(QStringLiteral("layers")); value.isArray()) {
    const QJsonArray array = value.toArray();
    // A list over the limit doesn't get this extra warning.
    if (array.size() <= kKitSceneMaxLayers) {
      qsizetype objects = 0;
      for (const QJsonValue& v : array) objects += v.isObject() ? 1 : 0;
      if (objects >= kManyLayers)
        KitObject::warning(*report, top.childPath(QStringLiteral("layers")),
                           QStringLiteral("%1 layers is a lot for one scene; simpler scenes read better on a stream")
                               .arg(objects));
    }
  }

  // Runs only if the report holds no errors, including errors that were in it before this call.
  if (report->errors().empty()) result.checkPortrait(*report);
  return result;
}

}  // namespace pellavo
