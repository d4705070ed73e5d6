#pragma once
// What the background parity check (`--perflab bgparity`) uses of the
// background kits, which live above the frame engine: their list and their
// runtime, filled by the application's kit wiring and handed to the lab in
// its context. Unset, the check says the kits are not reachable and ends with
// status 1.

#include "engine/content/KitLooks.h"
#include "support/UnsetNames.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo {

struct LabBackgroundServices {
  struct Kit {
    QString id;
    RGBA base;
    RGBA accent;
  };
  // The installed background kits drawn by one pixel shader (no strands, no
  // 3D scene), in library order.
  std::function<std::vector<Kit>()> plainShaderKits;
  // Builds the kit's programs for its GL path and waits for them; false when
  // they did not build (the GL path then never draws the kit).
  std::function<bool(const QString& id)> waitReady;
  // A new runtime of background kits, with its own clock states and frames in flight.
  std::function<std::shared_ptr<KitBackgroundItems>()> makeRuntime;

  QStringList unset() const {
    return unsetNames({{"plainShaderKits", bool(plainShaderKits)},
                       {"waitReady", bool(waitReady)},
                       {"makeRuntime", bool(makeRuntime)}});
  }
};

}  // namespace pellavo
