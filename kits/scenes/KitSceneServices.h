#pragma once
// What the kit scene check asks of runtimes that live above it: whether a kit
// shader file compiles, and the background kit saved at a path; and where its
// data sources' samples go. The check reads them from its binding; the
// studio's start-up fills the kit previews' copy (app/wiring/KitWiring.cpp).
// An empty hook answers "no" (a shader does not compile, a saved background
// cannot be read).

#include "support/UnsetNames.h"
#include "kits/library/KitSetting.h"
#include "engine/livedata/DataValue.h"
#include "engine/model/Geometry.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo {

// The parts of a parsed background kit the scene check reads.
struct KitSceneBackgroundItem {
  RGBA base;
  RGBA accent;
  double speed = 1;
  std::vector<KitSetting> settings;
  QSet<QString> assets;
};

struct KitSceneServices {
  std::function<bool(const QString& path)> shaderCompiles;
  std::function<std::optional<KitSceneBackgroundItem>(const QString& path)> loadBackground;
  // Takes each data source's "sample", flattened under its key, so that
  // pictures rendered right after show it: set by the headless kit modes that
  // render (publishKitSamples); unset in the studio, where samples go nowhere.
  std::function<void(const DataValues&)> samples;

  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"shaderCompiles", bool(shaderCompiles)}, {"loadBackground", bool(loadBackground)}});
  }
};

}  // namespace pellavo
