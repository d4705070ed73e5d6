#pragma once
// The engine's lab: a headless run of a private frame engine on the user's
// scenes that prints processor time, memory and frame pacing, and the
// sub-modes that check single paths of the engine.
//
//   pellavo --perflab <seconds> [--hidden] [--count] [--record]
//   pellavo --perflab takeline | submit | poolreuse | cimem | rpmem <variant> | quadmem [s]
//                   | parity <folder> | quadparity <folder> | bgparity <folder> [--time]
//                   | moments <s>

#include "engine/compositor/lab/LabBackgrounds.h"
#include "support/CommandLine.h"
#include "support/UnsetNames.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo {

class Defaults;

struct PerfLabContext {
  // The output size and format the main run reads; set by perfLabContext.
  const Defaults* defaults = nullptr;
  std::function<void(const QString&)> out;
  // The scenes file; default: the bench folder's, else the user's.
  std::optional<QString> scenesPath;
  // Writes one frame line of a take and reads it back: the written text when
  // it does not come back equal. Absent, the take-line check says so.
  std::function<std::optional<QString>(int trial)> takeLineTrial;
  // `moments <seconds>`: the moment tiles' load check, which lives above the
  // frame engine; filled by the studio's wiring. Unset, the mode says so.
  std::function<int(double seconds, const std::function<void(const QString&)>& out)> momentCells;
  // `bgparity`: the background kits, which live above it too.
  LabBackgroundServices backgrounds;
  // The hooks still empty, for the start-up wiring check.
  QStringList unset() const {
    QStringList names = unsetNames({{"takeLineTrial", bool(takeLineTrial)}, {"momentCells", bool(momentCells)}});
    for (const QString& name : backgrounds.unset()) names.append(QStringLiteral("backgrounds.") + name);
    return names;
  }
};

// Printed lines and the take-line trial over the settings of `defaults`; the
// hooks of what lives above the frame engine left empty.
PerfLabContext perfLabContext(const Defaults& defaults);

// The mode entry: none without `--perflab` or with it as the last argument.
std::optional<int> perfLabFlags(const CommandLine& line, const PerfLabContext& context);

// The seconds of the main run: a finite positive number, else none.
std::optional<double> perfLabSeconds(const QString& word);

}  // namespace pellavo
