#pragma once
// What the stage page reaches in the areas above it: the wiring fills the
// studio's one (a member of StudioModels), which every stage made is handed;
// a stage given none keeps an empty one of its own.

#include "studio/sidepanel/SidePanelSections.h"
#include "support/UnsetNames.h"

#include <QString>

#include <functional>

class QWidget;

namespace pellavo {

class AmbientFeed;

struct StageServices {
  // The account control at the header's trailing end; none while the studio has no account service.
  std::function<QWidget*(QWidget* parent)> account;
  // Opens a saved take for editing from the record button's "Saved" face (false: it did not open,
  // and the folder is shown instead); none: the folder is shown.
  std::function<bool(const QString& take)> openTake;
  // The side panel's sections and hooks, which the areas above fill.
  SidePanelServices sidePanel;
  // The small copies of the program picture the studio's engine hands the glow behind the program
  // monitor; none: the glow keeps a feed of its own, which no engine fills, and follows the frame store.
  AmbientFeed* ambient = nullptr;

  // The members still empty, for the start-up wiring check (the side panel's say their own).
  QStringList unset() const {
    return unsetNames({{"account", bool(account)}, {"openTake", bool(openTake)}, {"ambient", bool(ambient)}});
  }
};

}  // namespace pellavo
