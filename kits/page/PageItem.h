#pragma once
// A page kit as a kit package carries it: a JSON document of type "page"
// naming its script and images. `parse` is the one reader: every problem
// becomes an issue of the report, and the script is compiled on the way.

#include "kits/page/PageScript.h"
#include "kits/validation/KitReport.h"

#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo {

struct PageItem {
  // An asset name → its file, or none.
  using Resolver = std::function<std::optional<QString>(const QString& name)>;

  static constexpr qsizetype kMaxImages = 12;

  QString id;
  QString title;
  QString note;
  QString symbol;
  uint32_t tint = 0x9AA0A6;
  QString source;  // "youtube", "x", "kick", "twitch" or "all"
  std::shared_ptr<PageDrawer> drawer;
  QMap<PageSceneAction, QString> labels;
  QSet<QString> assets;

  static QMap<PageSceneAction, QString> defaultLabels();
  // `resolver` unset: a draft read without its files.
  static std::optional<PageItem> parse(const QJsonValue& document, const QString& id, const Resolver& resolver,
                                       KitReport& report);
  std::shared_ptr<PageScript> script() const { return std::dynamic_pointer_cast<PageScript>(drawer); }
};

}  // namespace pellavo
