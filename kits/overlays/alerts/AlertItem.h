#pragma once
// One alert look: an alert kit document (type "alert") read and checked, its
// script made and test-run on six sample stream events, its sounds decoded.
// Built-in looks and package looks are read the same way.

#include "audio/sfx/ClipSamples.h"
#include "kits/library/KitSetting.h"
#include "kits/overlays/alerts/AlertScript.h"
#include "kits/overlays/assets/KitAssets.h"
#include "kits/validation/KitReport.h"
#include "platforms/chatmessage/ChatMessage.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo {

struct AlertItem {
  static constexpr double kMaxSoundSeconds = 12;

  QString id;
  QString title;
  QString note;
  std::shared_ptr<AlertScript> script;
  std::vector<KitSetting> settings;
  std::map<QString, Clip> sounds;  // event name ("follow", …, "*") → clip
  QSet<QString> assets;
  bool builtin = false;

  // Issues go into `report`; none whenever it gained an error or the test run failed.
  static std::optional<AlertItem> parse(const QJsonValue& document, const QString& id, const KitResolver* resolver,
                                        KitReport& report);
  // The clip for the message's event kind, else the "*" clip.
  std::optional<Clip> sound(const ChatMessage& message) const;
  // The settings object `s` with `stored`, the values the user stored for this item, over the authored ones.
  QVariantMap settingsObject(const QJsonObject& stored) const;
};

// The sound event names, in the order the documents list them.
const QStringList& alertSoundEvents();

// Six sample stream events: a follow, a subscription, a gift, a Super Chat, a
// membership and a tip, stamped now.
QList<ChatMessage> sampleChatMessages();

}  // namespace pellavo
