#pragma once
// The command line of "--threescene": where the samples go, how long a pass
// runs, what the scene holds and which second picture is drawn beside it.

#include "engine/model/values/KitValue.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo {

struct ThreeSceneArgs {
  QString folder;
  double seconds = 10;
  std::optional<QString> layer;  // an interaction document with a 3D part
  QMap<QString, KitValue> values;  // "set:key=value" for the 3D layer
  std::optional<QString> background;  // an animated background kit document
  bool two = false;                   // a 2560 × 1440 second picture every frame
  bool vertical = false;              // a 1080 × 1920 one, its samples written
  bool everyFrame = false;            // "--frames": every frame of the second pass written

  bool secondPicture() const { return two || vertical; }
  QSize secondSize() const { return vertical ? QSize(1080, 1920) : QSize(2560, 1440); }

  // None without "--threescene" or without a folder after it.
  static std::optional<ThreeSceneArgs> parse(const QStringList& args);
};

// "true"/"false" a flag, a decimal number a number, anything else text.
KitValue threeSceneValue(const QString& text);

}  // namespace pellavo
