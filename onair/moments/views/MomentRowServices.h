#pragma once
// What the studio puts into the moment rows of the settings page, filled by
// the moment wiring and handed to the page, its table and its rows.

#include "support/UnsetNames.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace pellavo {

class Defaults;
struct Moment;

struct MomentRowServices {
  // Builds what a row's settings popover holds: the item settings card.
  std::function<QWidget*(const Moment&, QWidget* parent)> settingsContent;
  // The settings store, handed to a row's value picker.
  const Defaults* settings = nullptr;

  // The members still empty, for the start-up wiring check.
  QStringList unset() const {
    return unsetNames({{"settingsContent", bool(settingsContent)}, {"settings", settings != nullptr}});
  }
};

}  // namespace pellavo
