#pragma once
// An interaction kit item: the document in a package's interactions/ folder
// read and checked (every problem an English error in the report), its
// images, sounds and 3D files looked up in the package's assets, and — when
// the checks pass — its script started once and viewed, so that a script
// that throws or draws nothing is reported before anybody installs it.

#include "audio/sfx/ClipSamples.h"
#include "kits/interactions/PlaceStore.h"
#include "kits/interactions/InteractionSimulator.h"
#include "kits/library/KitSetting.h"
#include "kits/validation/KitReport.h"

#include <QHash>
#include <QImage>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::interaction {

struct InteractionAction {
  QString id;
  QString title;
  QString symbol;
  bool operator==(const InteractionAction&) const = default;
};

struct InteractionItem {
  // A file name in the package's assets to its path, or none.
  using AssetPath = std::function<std::optional<QString>(const QString& name)>;

  // The three.js release a 3D interaction's script runs against.
  static constexpr const char* kThreeVersion = "0.180";
  static constexpr qint64 kMaxFileBytes = 83886080;  // all 3D files together
  static constexpr double kMaxSoundSeconds = 90;
  static constexpr int kMaxImageSide = 1024;
  static constexpr qsizetype kMaxActions = 6;
  static constexpr qsizetype kMaxNameLength = 24;
  static constexpr qsizetype kMaxNoteLength = 160;
  static constexpr double kMinPlaceSize = 0.1, kMaxPlaceSize = 1;  // w and h of the place
  static constexpr double kMaxPlaceMargin = 0.2;

  QString id;
  QString title;
  QString note;
  QString symbol = QStringLiteral("bubble.left.and.text.bubble.right.fill");
  QString source = QStringLiteral("kit");
  std::vector<KitSetting> settings;
  std::vector<InteractionAction> actions;
  InteractionPlace place = defaultPlace();
  SimulatorPlan sim;
  QSet<QString> permissions;
  QHash<QString, QImage> assets;  // file name → image, at most 1024 px a side
  std::map<QString, Clip> sounds;
  bool three = false;
  QHash<QString, QString> files;  // 3D items: file name → path

  // None only when the document is not a JSON object; otherwise the item and
  // its script text (empty when it could not be read).
  static std::optional<std::pair<InteractionItem, QString>> parse(const QJsonValue& json, const QString& id,
                                                                  const AssetPath* assetPath, KitReport& report,
                                                                  bool fullTest);
  // The values handed to start(settings): each setting's stored value of the
  // right type, else its default.
  static QVariantMap settingsValues(const std::vector<KitSetting>& settings, const QJsonObject& stored);
  // The nine places a box may be anchored at.
  static const QStringList& anchors();
  // "etkilesim." + a slug of the identifier.
  static QString dataKey(const QString& id);
};

}  // namespace pellavo::interaction
